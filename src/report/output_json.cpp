#include <array>
#include <string_view>
#include <vector>

#include "nbns/name_uses.h"
#include "report/json_line.h"
#include "report/output.h"

namespace cli {

namespace {

template <typename Bytes>
void writeHeader(BasicJsonLine<Bytes>& json, const nbns::Header& h) {
    json.beginObject();
    json.key("ancount");
    json.integer(h.anCount);
    json.key("arcount");
    json.integer(h.arCount);
    json.key("authoritative");
    json.boolean(h.authoritative);
    json.key("broadcast");
    json.boolean(h.broadcast);
    json.key("nscount");
    json.integer(h.nsCount);
    json.key("opcode");
    json.integer(h.opcode);
    json.key("qdcount");
    json.integer(h.qdCount);
    json.key("rcode");
    json.integer(h.rcode);
    json.key("recursion_available");
    json.boolean(h.recursionAvailable);
    json.key("recursion_desired");
    json.boolean(h.recursionDesired);
    json.key("response");
    json.boolean(h.response);
    json.key("transaction_id");
    json.integer(h.transactionId);
    json.key("truncated");
    json.boolean(h.truncated);
    json.endObject();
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
    json.beginObject();
    json.key("active");
    json.boolean(n.active());
    json.key("conflict");
    json.boolean(n.conflict());
    json.key("deregistering");
    json.boolean(n.deregistering());
    json.key("description");
    json.plainString(use == nullptr                           ? "unknown"
                     : settings.uses == UseLanguage::Japanese ? use->japanese
                                                              : use->english);
    json.key("flags");
    json.integer(n.flags);
    json.key("group");
    json.boolean(n.group());
    json.key("name");
    json.string(nbns::TrimNameView(text));
    json.key("name_text");
    NameDecoder::Room shown;
    json.string(WindowText(text, shown));
    json.key("node_type");
    json.plainString(std::string_view(&nodeType, 1));
    json.key("permanent");
    json.boolean(n.permanent());
    json.key("raw_name");
    json.hexString(n.rawName);
    json.key("state");
    json.plainString(kStates[static_cast<std::size_t>(n.state())]);
    json.key("suffix");
    json.integer(n.suffix);
    json.key("suffix_text");
    json.plainString(std::string_view(suffix.data(), suffix.size()));
    json.key("type");
    json.plainString(n.group() ? "GROUP" : "UNIQUE");
    json.endObject();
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
    json.beginObject();
    json.key("jumpers");
    json.integer(s.jumpers);
    json.key("max_number_of_pending_sessions");
    json.integer(s.maxNumberOfPendingSessions);
    json.key("max_total_number_command_blocks");
    json.integer(s.maxTotalNumberCommandBlocks);
    json.key("max_total_sessions_possible");
    json.integer(s.maxTotalSessionsPossible);
    json.key("number_alignment_errors");
    json.integer(s.numberAlignmentErrors);
    json.key("number_free_command_blocks");
    json.integer(s.numberFreeCommandBlocks);
    json.key("number_good_receives");
    json.integer(s.numberGoodReceives);
    json.key("number_good_sends");
    json.integer(s.numberGoodSends);
    json.key("number_no_resource_conditions");
    json.integer(s.numberNoResourceConditions);
    json.key("number_of_collisions");
    json.integer(s.numberOfCollisions);
    json.key("number_of_crcs");
    json.integer(s.numberOfCrcs);
    json.key("number_pending_sessions");
    json.integer(s.numberPendingSessions);
    json.key("number_retransmits");
    json.integer(s.numberRetransmits);
    json.key("number_send_aborts");
    json.integer(s.numberSendAborts);
    json.key("period_of_statistics");
    json.integer(s.periodOfStatistics);
    json.key("session_data_packet_size");
    json.integer(s.sessionDataPacketSize);
    json.key("test_result");
    json.integer(s.testResult);
    json.key("total_number_command_blocks");
    json.integer(s.totalNumberCommandBlocks);
    json.key("unit_id");
    json.hexString(s.unitId);
    json.key("version_number");
    json.integer(s.versionNumber);
    json.endObject();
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
