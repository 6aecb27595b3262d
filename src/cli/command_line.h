#pragma once

// norvex-cli's arguments read into what to do: scan (with every setting), show help or
// the version, or stop with a usage message that says what went wrong and, for the
// habits of other NetBIOS tools (nbtscan's and nmblookup's -r, nbtscan's -v and -m...),
// what to type here instead.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "inventory/code_page.h"
#include "report/output.h"
#include "scan/scan_engine.h"

namespace cli {

// Requests a second unless --rate says otherwise: gentle for a real network (see --help).
inline constexpr int kDefaultRate = 4000;

// A NetBIOS name to look up, as typed (upper case, at most 15 characters) and as sent.
struct NameToLookUp {
    QString name;
    std::array<std::uint8_t, 15> bytes{};  // padded with spaces
    std::uint8_t suffix = 0;
};

struct CommandLine {
    enum class Action { Scan, Help, Version, Usage };
    Action action = Action::Usage;
    QString text;  // Usage: the message (lower case, no final stop); Help: the whole help

    ScanOptions scan;
    OutputFormat format = OutputFormat::Table;
    MacFormat mac = MacFormat::Colon;
    bool csvRaw = false;  // --csv-raw: CSV cells without the formula guard
    bool quiet = false;
    bool keepBlockEnds = false;                                // --all-addresses
    QStringList targets;                                       // in the order given
    QStringList files;                                         // -f, in the order given
    QString codePage = QString::fromLatin1(kDefaultCodePage);  // ours, as supportedCodePages()
    bool addresses = false;                                    // --addresses
    std::optional<std::uint32_t> discover;                     // --discover: the broadcast address
    QString diffFile;   // --diff: the earlier scan's JSON lines
    bool dump = false;  // --dump
    // --order random without --seed: the seed was chosen here, and is said on standard
    // error so that the order can be repeated.
    bool seedChosen = false;
    QStringList exclusions;      // --exclude: target words, in the order given
    QStringList exclusionFiles;  // --exclude-file
    QString resumeFile;          // --resume: the interrupted scan's JSON lines
    bool answeredOnly = false;   // --answered
    // --lookup, or --master's WORKGROUP<1D>, asked of `server` (or broadcast there).
    std::optional<NameToLookUp> lookup;
    bool master = false;      // --master
    bool scanMaster = false;  // --scan
    std::uint32_t server = 0;
    bool serverIsBroadcast = false;
    std::optional<std::uint32_t> spooferBroadcast;  // --find-spoofers
};

// The program's arguments, the program first.
CommandLine parseCommandLine(const QStringList& arguments);

}  // namespace cli
