#include <array>
#include <string_view>
#include <vector>

#include "nbns/name_uses.h"
#include "report/json_line.h"
#include "report/output.h"

namespace cli {

namespace {

// The fixed objects below are written member by member at one cursor (json_put), in room
// for their longest form (the keys, and 20 bytes for any number): they make most of a line.
namespace put = json_put;

template <typename Bytes>
void writeHeader(BasicJsonLine<Bytes>& json, const nbns::Header& h) {
    char* c = json.valueRoom(512);
    c = put::literal(c, "{\"ancount\":");
    c = put::integer(c, h.anCount);
    c = put::literal(c, ",\"arcount\":");
    c = put::integer(c, h.arCount);
    c = put::literal(c, ",\"authoritative\":");
    c = put::boolean(c, h.authoritative);
    c = put::literal(c, ",\"broadcast\":");
    c = put::boolean(c, h.broadcast);
    c = put::literal(c, ",\"nscount\":");
    c = put::integer(c, h.nsCount);
    c = put::literal(c, ",\"opcode\":");
    c = put::integer(c, h.opcode);
    c = put::literal(c, ",\"qdcount\":");
    c = put::integer(c, h.qdCount);
    c = put::literal(c, ",\"rcode\":");
    c = put::integer(c, h.rcode);
    c = put::literal(c, ",\"recursion_available\":");
    c = put::boolean(c, h.recursionAvailable);
    c = put::literal(c, ",\"recursion_desired\":");
    c = put::boolean(c, h.recursionDesired);
    c = put::literal(c, ",\"response\":");
    c = put::boolean(c, h.response);
    c = put::literal(c, ",\"transaction_id\":");
    c = put::integer(c, h.transactionId);
    c = put::literal(c, ",\"truncated\":");
    c = put::boolean(c, h.truncated);
    c = put::literal(c, "}");
    json.commit(c);
}

// A field the decoder did not read is null, never a 0 the host did not send.
template <typename Bytes, typename T>
void integerOrNull(BasicJsonLine<Bytes>& json, const std::optional<T>& value) {
    if (value) {
        json.integer(*value);
    } else {
        json.null();
    }
}

template <typename Bytes>
void writeRecord(BasicJsonLine<Bytes>& json, const nbns::NodeStatusRecord& r) {
    json.beginObject();
    json.key("class");
    integerOrNull(json, r.rrClass);
    json.key("num_names");
    integerOrNull(json, r.numNames);
    json.key("rdlength");
    integerOrNull(json, r.rdLength);
    json.key("ttl");
    integerOrNull(json, r.ttl);
    json.key("type");
    integerOrNull(json, r.type);
    json.endObject();
}

// The trimmed text of the reply's name at `index`, decoded into `room`; "" for none.
QStringView nameAt(const nbns::NodeStatusReply& reply, std::optional<std::size_t> index,
                   const OutputSettings& settings, NameDecoder::Room& room) {
    return index ? nbns::TrimNameView(settings.names->decode(reply.names[*index].rawName, room))
                 : QStringView();
}

// "<1C>".
std::array<char, 4> suffixText(std::uint8_t suffix) {
    constexpr char kUpperHex[] = "0123456789ABCDEF";
    return {'<', kUpperHex[suffix >> 4], kUpperHex[suffix & 0x0F], '>'};
}

// The texts of nameTexts, each written as it is made, none of them a QString.
template <typename Bytes>
void writeName(BasicJsonLine<Bytes>& json, const nbns::NodeStatusReply& reply,
               const nbns::NameEntry& n, const OutputSettings& settings) {
    NameDecoder::Room room;
    const QStringView text = settings.names->decode(n.rawName, room);
    const nbns::NameUse* use = nbns::DescribeName(n, reply.isMachineName(n));
    const char nodeType = n.ownerNodeType();
    const std::array<char, 4> suffix = suffixText(n.suffix);
    static constexpr std::string_view kStates[] = {"", "DeRegistering", "Name Conflict",
                                                   "Registered", "Permanent Name"};
    const QStringView name = nbns::TrimNameView(text);
    NameDecoder::Room shown;
    const QStringView nameText = WindowText(text, shown);
    const std::string_view description = use == nullptr                           ? "unknown"
                                         : settings.uses == UseLanguage::Japanese ? use->japanese
                                                                                  : use->english;
    // The keys and the values other than the texts take at most some 400 bytes.
    char* c = json.valueRoom(512 + description.size() +
                             6 * static_cast<std::size_t>(name.size() + nameText.size()));
    c = put::literal(c, "{\"active\":");
    c = put::boolean(c, n.active());
    c = put::literal(c, ",\"conflict\":");
    c = put::boolean(c, n.conflict());
    c = put::literal(c, ",\"deregistering\":");
    c = put::boolean(c, n.deregistering());
    c = put::literal(c, ",\"description\":");
    c = put::plainString(c, description);
    c = put::literal(c, ",\"flags\":");
    c = put::integer(c, n.flags);
    c = put::literal(c, ",\"group\":");
    c = put::boolean(c, n.group());
    c = put::literal(c, ",\"name\":");
    c = put::string(c, name);
    c = put::literal(c, ",\"name_text\":");
    c = put::string(c, nameText);
    c = put::literal(c, ",\"node_type\":");
    c = put::plainString(c, std::string_view(&nodeType, 1));
    c = put::literal(c, ",\"permanent\":");
    c = put::boolean(c, n.permanent());
    c = put::literal(c, ",\"raw_name\":");
    c = put::hexString(c, n.rawName);
    c = put::literal(c, ",\"state\":");
    c = put::plainString(c, kStates[static_cast<std::size_t>(n.state())]);
    c = put::literal(c, ",\"suffix\":");
    c = put::integer(c, n.suffix);
    c = put::literal(c, ",\"suffix_text\":");
    c = put::plainString(c, std::string_view(suffix.data(), suffix.size()));
    c = put::literal(c, ",\"type\":");
    c = put::plainString(c, n.group() ? "GROUP" : "UNIQUE");
    c = put::literal(c, "}");
    json.commit(c);
}

// The names of this host that hosts written before it hold, each with its text, bytes and
// suffix as "names" has them and the addresses of those hosts.
template <typename Bytes>
void writeDuplicates(BasicJsonLine<Bytes>& json, const nbns::NodeStatusReply& reply,
                     const std::vector<NameHolders::Shared>& duplicates,
                     const OutputSettings& settings) {
    json.beginArray();
    for (const NameHolders::Shared& shared : duplicates) {
        const nbns::NameEntry& n = reply.names[shared.index];
        NameDecoder::Room room;
        const std::array<char, 4> suffix = suffixText(n.suffix);
        json.beginObject();
        json.key("also_at");
        json.beginArray();
        for (const std::uint32_t address : shared.earlier) {
            json.address(address);
        }
        json.endArray();
        json.key("name");
        json.string(nbns::TrimNameView(settings.names->decode(n.rawName, room)));
        json.key("raw_name");
        json.hexString(n.rawName);
        json.key("suffix");
        json.integer(n.suffix);
        json.key("suffix_text");
        json.plainString(std::string_view(suffix.data(), suffix.size()));
        json.endObject();
    }
    json.endArray();
}

template <typename Bytes>
void writeStatistics(BasicJsonLine<Bytes>& json, const nbns::NodeStatistics& s) {
    char* c = json.valueRoom(1024);
    c = put::literal(c, "{\"jumpers\":");
    c = put::integer(c, s.jumpers);
    c = put::literal(c, ",\"max_number_of_pending_sessions\":");
    c = put::integer(c, s.maxNumberOfPendingSessions);
    c = put::literal(c, ",\"max_total_number_command_blocks\":");
    c = put::integer(c, s.maxTotalNumberCommandBlocks);
    c = put::literal(c, ",\"max_total_sessions_possible\":");
    c = put::integer(c, s.maxTotalSessionsPossible);
    c = put::literal(c, ",\"number_alignment_errors\":");
    c = put::integer(c, s.numberAlignmentErrors);
    c = put::literal(c, ",\"number_free_command_blocks\":");
    c = put::integer(c, s.numberFreeCommandBlocks);
    c = put::literal(c, ",\"number_good_receives\":");
    c = put::integer(c, s.numberGoodReceives);
    c = put::literal(c, ",\"number_good_sends\":");
    c = put::integer(c, s.numberGoodSends);
    c = put::literal(c, ",\"number_no_resource_conditions\":");
    c = put::integer(c, s.numberNoResourceConditions);
    c = put::literal(c, ",\"number_of_collisions\":");
    c = put::integer(c, s.numberOfCollisions);
    c = put::literal(c, ",\"number_of_crcs\":");
    c = put::integer(c, s.numberOfCrcs);
    c = put::literal(c, ",\"number_pending_sessions\":");
    c = put::integer(c, s.numberPendingSessions);
    c = put::literal(c, ",\"number_retransmits\":");
    c = put::integer(c, s.numberRetransmits);
    c = put::literal(c, ",\"number_send_aborts\":");
    c = put::integer(c, s.numberSendAborts);
    c = put::literal(c, ",\"period_of_statistics\":");
    c = put::integer(c, s.periodOfStatistics);
    c = put::literal(c, ",\"session_data_packet_size\":");
    c = put::integer(c, s.sessionDataPacketSize);
    c = put::literal(c, ",\"test_result\":");
    c = put::integer(c, s.testResult);
    c = put::literal(c, ",\"total_number_command_blocks\":");
    c = put::integer(c, s.totalNumberCommandBlocks);
    c = put::literal(c, ",\"unit_id\":");
    c = put::hexString(c, s.unitId);
    c = put::literal(c, ",\"version_number\":");
    c = put::integer(c, s.versionNumber);
    c = put::literal(c, "}");
    json.commit(c);
}

// `duplicates`: nullptr for a line without that key (writeHostJson).
template <typename Bytes>
void writeHost(BasicJsonLine<Bytes>& json, const HostResult& host, const OutputSettings& settings,
               const std::vector<NameHolders::Shared>* duplicates) {
    const nbns::NodeStatusReply& reply = host.reply;
    const bool replied = host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed;
    NameDecoder::Room room;
    json.beginObject();
    json.key("address");
    json.address(host.address);
    json.key("addresses");
    if (host.registered) {
        json.beginArray();
        for (const std::uint32_t address : host.registered->addresses) {
            json.address(address);
        }
        json.endArray();
    } else {
        json.null();
    }
    json.key("addresses_problem");
    if (host.registered) {
        json.stringOrNull(host.registered->problem);
    } else {
        json.null();
    }
    json.key("aliases");
    json.beginArray();
    for (const std::size_t alias : reply.aliases) {
        json.string(nameAt(reply, alias, settings, room));
    }
    json.endArray();
    json.key("answered_from");
    if (host.answeredFrom != 0) {
        json.address(host.answeredFrom);
    } else {
        json.null();
    }
    json.key("computer_name");
    json.stringOrNull(nameAt(reply, reply.computerName, settings, room));
    json.key("detail");
    json.stringOrNull(host.detail);
    if (replied && duplicates != nullptr) {
        json.key("duplicates");
        writeDuplicates(json, reply, *duplicates, settings);
    }
    json.key("fault");
    json.stringOrNull(nbns::FaultKey(reply.fault));
    json.key("header");
    if (replied && reply.header) {
        writeHeader(json, *reply.header);
    } else {
        json.null();
    }
    json.key("host");
    json.stringOrNull(settings.hostName(host.address));
    json.key("late_reply_ms");
    if (host.lateReplyMs) {
        json.number(*host.lateReplyMs);
    } else {
        json.null();
    }
    json.key("mac");
    if (reply.mac) {
        json.hexString(*reply.mac);
    } else {
        json.null();
    }
    json.key("names");
    json.beginArray();
    for (const nbns::NameEntry& name : reply.names) {
        writeName(json, reply, name, settings);
    }
    json.endArray();
    json.key("note");
    json.stringOrNull(reply.note);
    json.key("outcome");
    json.string(outcomeKey(host.outcome));
    json.key("record");
    if (replied && reply.record) {
        writeRecord(json, *reply.record);
    } else {
        json.null();
    }
    const bool timed = hasRoundTrip(host);
    json.key("reply_ms");
    if (timed) {
        json.number(host.replyMs);
    } else {
        json.null();
    }
    json.key("requests");
    json.integer(host.requests);
    json.key("rtt_ms");
    if (timed) {
        json.number(host.rttMs);
    } else {
        json.null();
    }
    json.key("statistics");
    if (reply.statistics) {
        writeStatistics(json, *reply.statistics);
    } else {
        json.null();
    }
    json.key("transaction_id");
    json.integer(host.transactionId);
    json.key("user");
    json.stringOrNull(nameAt(reply, reply.user, settings, room));
    json.key("vendor");
    json.stringOrNull(settings.vendor(macDigits(reply)));
    json.key("workgroup");
    json.stringOrNull(nameAt(reply, reply.workgroup, settings, room));
    json.endObject();
    json.lineEnd();
}

class JsonWriter : public ResultWriter {
public:
    JsonWriter(OutputSink& out, const OutputSettings& settings) : out_(out), settings_(settings) {}
    bool write(const HostResult& host) override {
        // A host that replied has a name table: its names are kept, and its line says
        // which of them hosts written before it hold.
        std::vector<NameHolders::Shared> duplicates;
        if (host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed) {
            duplicates = holders_.add(host.address, host.reply);
        }
        {
            BasicJsonLine<QByteArray> json(out_.recordRoom());
            writeHost(json, host, settings_, &duplicates);
        }
        return out_.endRecord();
    }

private:
    OutputSink& out_;
    const OutputSettings settings_;  // a copy: the caller's settings may be a temporary
    NameHolders holders_;
};

}  // namespace

void writeHostJson(std::string& out, const HostResult& host, const OutputSettings& settings) {
    JsonLine json(out);
    writeHost(json, host, settings, nullptr);
}

std::unique_ptr<ResultWriter> makeJsonWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<JsonWriter>(out, settings);
}

}  // namespace cli
