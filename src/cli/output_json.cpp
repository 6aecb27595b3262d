#include <QJsonArray>
#include <QJsonDocument>

#include "cli/output.h"
#include "query/name_entry.h"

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

class JsonWriter : public ResultWriter {
public:
    JsonWriter(OutputSink& out, const OutputSettings& settings) : out_(out), settings_(settings) {}
    bool write(const HostResult& host) override {
        return out_.write(
            QString::fromUtf8(
                QJsonDocument(hostJson(host, settings_)).toJson(QJsonDocument::Compact)) +
            u'\n');
    }

private:
    OutputSink& out_;
    const OutputSettings& settings_;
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
    return {{"address", addressText(host.address)},
            {"host", textOrNull(settings.hostName(host.address))},
            {"outcome", outcomeKey(host.outcome)},
            {"detail", textOrNull(host.detail)},
            {"note", textOrNull(reply.note)},
            {"fault", textOrNull(basNetBios::DecodeFaultKey(reply.fault))},
            {"requests", host.requests},
            {"transaction_id", host.transactionId},
            {"reply_ms",
             replied || host.outcome == Outcome::Refused || host.outcome == Outcome::Unreachable
                 ? QJsonValue(host.replyMs)
                 : null},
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

std::unique_ptr<ResultWriter> makeJsonWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<JsonWriter>(out, settings);
}

}  // namespace cli
