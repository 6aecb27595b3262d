#pragma once

// A lab of Samba nmbd peers for one test process, brought up and down through
// scripts/lab.sh, and Samba's own node status client (nmblookup -A) as the reference that
// our decoding is compared with.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace peer {

struct LabHost {
    QString address;
    QString name;
    QString workgroup;
    QString state;  // "running", "stopped" (ICMP port unreachable) or "silent"
    QStringList aliases;
};

// One name as nmblookup prints it, with NAME_FLAGS' first byte rebuilt from its words.
struct NmbLookupRow {
    QString name;  // 15 characters, trailing spaces kept
    std::uint8_t suffix = 0;
    std::uint8_t flags = 0;
    bool operator==(const NmbLookupRow&) const = default;
};

struct NmbLookupResult {
    bool answered = false;
    std::vector<NmbLookupRow> rows;
    QString macAddress;  // as printed: 00-11-22-33-44-55
};

NmbLookupResult parseNmbLookup(const QString& output);

class Lab {
public:
    struct Options {
        int hosts = 2;
        int stopped = 0;
        int silent = 0;
        int aliases = 0;             // more names for every running host
        bool masterBrowser = false;  // HOST01 the subnet's local master browser
        // HOST01 also has .111 (served by nmbd) and .112 (answered from HOST01's .11).
        bool multihomed = false;
        // A slow link to every host: "MS" or "MS+JITTER" milliseconds each way (vde2).
        QString delay{};
    };

    // Why peer tests cannot run here, or "" when they can.
    static QString unavailableReason();

    Lab() = default;
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // Brings a lab up under the first free id from one derived from this process; returns
    // "" when it is up, every address routes through its bridge and every running host
    // answers, else what went wrong (and the lab is down again).
    QString up(const Options& options);
    void down();

    int id() const { return id_; }
    // The lab's bridge, which every datagram to a lab address must leave by.
    QString bridge() const;
    // "" when the kernel routes every host address of the lab through its bridge, else the
    // addresses that would leave by another interface: nothing may be sent to them.
    QString routeError() const;
    const std::vector<LabHost>& hosts() const { return hosts_; }
    std::vector<LabHost> hostsIn(const QString& state) const;

    // One `nmblookup -A` from this namespace, bounded in time.
    NmbLookupResult nmblookup(const QString& address) const;

private:
    int id_ = -1;
    std::vector<LabHost> hosts_;
};

}  // namespace peer
