#include <QJsonArray>
#include <QJsonDocument>

#include "nbns/name_entry.h"
#include "report/json_line.h"
#include "report/output.h"

namespace cli {

namespace {

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject headerJson(const basNetBios::NodeStatusHeader& h) {
    return {{"transaction_id", h.transactionId},
            {"response", h.response},
            {"opcode", h.opcode},
            {"authoritative", h.authoritative},
            {"truncated", h.truncated},
            {"recursion_desired", h.recursionDesired},
            {"recursion_available", h.recursionAvailable},
            {"broadcast", h.broadcast},
            {"rcode", h.rcode},
            {"qdcount", h.qdCount},
            {"ancount", h.anCount},
            {"nscount", h.nsCount},
            {"arcount", h.arCount}};
}

QJsonObject recordJson(const basNetBios::NodeStatusRecord& r) {
    return {{"type", r.type},
            {"class", r.rrClass},
            {"ttl", static_cast<qint64>(r.ttl)},
            {"rdlength", r.rdLength},
            {"num_names", r.numNames}};
}

QJsonObject nameJson(const basNetBios::DecodedName& n) {
    return {{"name", basNetBios::ComputerNameOf(n.row)},
            {"name_text", n.row.name},
            {"raw_name", basNetBios::BytesToHex(n.rawName).remove(QLatin1Char('-'))},
            {"suffix", n.suffix},
            {"suffix_text", n.row.suffix},
            {"flags", n.flags},
            {"type", n.row.type},
            {"group", n.group},
            {"node_type", QString(QLatin1Char(n.ownerNodeType))},
            {"deregistering", n.deregistering},
            {"conflict", n.conflict},
            {"active", n.active},
            {"permanent", n.permanent},
            {"state", n.row.state},
            {"description", n.description}};
}

QJsonObject statisticsJson(const basNetBios::NodeStatistics& s) {
    return {{"unit_id", basNetBios::BytesToHex(s.unitId).remove(QLatin1Char('-'))},
            {"jumpers", s.jumpers},
            {"test_result", s.testResult},
            {"version_number", s.versionNumber},
            {"period_of_statistics", s.periodOfStatistics},
            {"number_of_crcs", s.numberOfCrcs},
            {"number_alignment_errors", s.numberAlignmentErrors},
            {"number_of_collisions", s.numberOfCollisions},
            {"number_send_aborts", s.numberSendAborts},
            {"number_good_sends", static_cast<qint64>(s.numberGoodSends)},
            {"number_good_receives", static_cast<qint64>(s.numberGoodReceives)},
            {"number_retransmits", s.numberRetransmits},
            {"number_no_resource_conditions", s.numberNoResourceConditions},
            {"number_free_command_blocks", s.numberFreeCommandBlocks},
            {"total_number_command_blocks", s.totalNumberCommandBlocks},
            {"max_total_number_command_blocks", s.maxTotalNumberCommandBlocks},
            {"number_pending_sessions", s.numberPendingSessions},
            {"max_number_of_pending_sessions", s.maxNumberOfPendingSessions},
            {"max_total_sessions_possible", s.maxTotalSessionsPossible},
            {"session_data_packet_size", s.sessionDataPacketSize}};
}

QJsonArray addressesJson(const RegisteredAddresses& registered) {
    QJsonArray list;
    for (const std::uint32_t address : registered.addresses) {
        list.append(addressText(address));
    }
    return list;
}

void writeHeader(JsonLine& json, const basNetBios::NodeStatusHeader& h) {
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

void writeRecord(JsonLine& json, const basNetBios::NodeStatusRecord& r) {
    json.beginObject();
    json.key("class");
    json.integer(r.rrClass);
    json.key("num_names");
    json.integer(r.numNames);
    json.key("rdlength");
    json.integer(r.rdLength);
    json.key("ttl");
    json.integer(r.ttl);
    json.key("type");
    json.integer(r.type);
    json.endObject();
}

void writeName(JsonLine& json, const basNetBios::DecodedName& n) {
    const char16_t nodeType = static_cast<unsigned char>(n.ownerNodeType);
    json.beginObject();
    json.key("active");
    json.boolean(n.active);
    json.key("conflict");
    json.boolean(n.conflict);
    json.key("deregistering");
    json.boolean(n.deregistering);
    json.key("description");
    json.string(n.description);
    json.key("flags");
    json.integer(n.flags);
    json.key("group");
    json.boolean(n.group);
    json.key("name");
    json.string(basNetBios::ComputerNameOf(n.row));
    json.key("name_text");
    json.string(n.row.name);
    json.key("node_type");
    json.string(QStringView(&nodeType, 1));
    json.key("permanent");
    json.boolean(n.permanent);
    json.key("raw_name");
    json.hexString(n.rawName);
    json.key("state");
    json.string(n.row.state);
    json.key("suffix");
    json.integer(n.suffix);
    json.key("suffix_text");
    json.string(n.row.suffix);
    json.key("type");
    json.string(n.row.type);
    json.endObject();
}

void writeStatistics(JsonLine& json, const basNetBios::NodeStatistics& s) {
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

class JsonWriter : public ResultWriter {
public:
    JsonWriter(OutputSink& out, const OutputSettings& settings) : out_(out), settings_(settings) {}
    bool write(const HostResult& host) override {
        line_.clear();
        writeHostJson(line_, host, settings_);
        return out_.write(QByteArrayView(line_.data(), std::ssize(line_)));
    }

private:
    OutputSink& out_;
    const OutputSettings settings_;  // a copy: the caller's settings may be a temporary
    std::string line_;               // kept: its room serves every line
};

}  // namespace

QJsonObject hostJson(const HostResult& host, const OutputSettings& settings) {
    const basNetBios::NodeStatusReply& reply = host.reply;
    const bool replied = host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed;
    QJsonArray names;
    for (const basNetBios::DecodedName& name : reply.names) {
        names.append(nameJson(name));
    }
    const QJsonValue null(QJsonValue::Null);
    const bool timed = hasRoundTrip(host);
    return {{"address", addressText(host.address)},
            {"host", textOrNull(settings.hostName(host.address))},
            {"outcome", outcomeKey(host.outcome)},
            {"detail", textOrNull(host.detail)},
            {"note", textOrNull(reply.note)},
            {"fault", textOrNull(basNetBios::DecodeFaultKey(reply.fault))},
            {"requests", host.requests},
            {"transaction_id", host.transactionId},
            {"reply_ms", timed ? QJsonValue(host.replyMs) : null},
            {"rtt_ms", timed ? QJsonValue(host.rttMs) : null},
            {"late_reply_ms", host.lateReplyMs ? QJsonValue(*host.lateReplyMs) : null},
            {"header", replied && reply.header ? QJsonValue(headerJson(*reply.header)) : null},
            {"record", replied && reply.record ? QJsonValue(recordJson(*reply.record)) : null},
            {"names", names},
            // Always the 12 digits: JSON lines are read back by scripts and by --diff, whatever
            // form the text outputs use.
            {"mac", textOrNull(macText(reply, MacFormat::Plain))},
            {"statistics", reply.statistics ? QJsonValue(statisticsJson(*reply.statistics)) : null},
            {"computer_name", textOrNull(reply.computerName)},
            {"aliases", QJsonArray::fromStringList(reply.aliases)},
            {"workgroup", textOrNull(reply.workgroup)},
            {"user", textOrNull(reply.user)},
            {"vendor", textOrNull(settings.vendor(reply.macAddress))},
            {"answered_from",
             host.answeredFrom != 0 ? QJsonValue(addressText(host.answeredFrom)) : null},
            {"addresses", host.registered ? QJsonValue(addressesJson(*host.registered)) : null},
            {"addresses_problem", host.registered ? textOrNull(host.registered->problem) : null}};
}

void writeHostJson(std::string& out, const HostResult& host, const OutputSettings& settings) {
    const basNetBios::NodeStatusReply& reply = host.reply;
    const bool replied = host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed;
    JsonLine json(out);
    json.beginObject();
    json.key("address");
    json.string(addressText(host.address));
    json.key("addresses");
    if (host.registered) {
        json.beginArray();
        for (const std::uint32_t address : host.registered->addresses) {
            json.string(addressText(address));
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
    for (const QString& alias : reply.aliases) {
        json.string(alias);
    }
    json.endArray();
    json.key("answered_from");
    if (host.answeredFrom != 0) {
        json.string(addressText(host.answeredFrom));
    } else {
        json.null();
    }
    json.key("computer_name");
    json.stringOrNull(reply.computerName);
    json.key("detail");
    json.stringOrNull(host.detail);
    json.key("fault");
    json.stringOrNull(basNetBios::DecodeFaultKey(reply.fault));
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
    json.stringOrNull(macText(reply, MacFormat::Plain));
    json.key("names");
    json.beginArray();
    for (const basNetBios::DecodedName& name : reply.names) {
        writeName(json, name);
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
    json.stringOrNull(reply.user);
    json.key("vendor");
    json.stringOrNull(settings.vendor(reply.macAddress));
    json.key("workgroup");
    json.stringOrNull(reply.workgroup);
    json.endObject();
    json.lineEnd();
}

std::unique_ptr<ResultWriter> makeJsonWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<JsonWriter>(out, settings);
}

}  // namespace cli
