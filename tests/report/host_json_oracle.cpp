#include "host_json_oracle.h"

#include <QJsonArray>

namespace cli {

namespace {

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject headerJson(const nbns::Header& h) {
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

template <typename T>
QJsonValue valueOrNull(const std::optional<T>& value) {
    return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonObject recordJson(const nbns::NodeStatusRecord& r) {
    return {{"type", valueOrNull(r.type)},
            {"class", valueOrNull(r.rrClass)},
            {"ttl", valueOrNull(r.ttl)},
            {"rdlength", valueOrNull(r.rdLength)},
            {"num_names", valueOrNull(r.numNames)}};
}

QJsonObject nameJson(const nbns::NodeStatusReply& reply, const nbns::NameEntry& n,
                     const OutputSettings& settings) {
    const NameTexts texts = nameTexts(reply, n, settings);
    return {{"name", texts.name},
            {"name_text", texts.text},
            {"raw_name", nbns::BytesToHex(n.rawName, '\0')},
            {"suffix", n.suffix},
            {"suffix_text", texts.suffix},
            {"flags", n.flags},
            {"type", texts.type},
            {"group", n.group()},
            {"node_type", QString(QLatin1Char(n.ownerNodeType()))},
            {"deregistering", n.deregistering()},
            {"conflict", n.conflict()},
            {"active", n.active()},
            {"permanent", n.permanent()},
            {"state", texts.state},
            {"description", texts.use}};
}

QJsonObject statisticsJson(const nbns::NodeStatistics& s) {
    return {{"unit_id", nbns::BytesToHex(s.unitId, '\0')},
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

}  // namespace

QJsonObject hostJson(const HostResult& host, const OutputSettings& settings) {
    const nbns::NodeStatusReply& reply = host.reply;
    const bool replied = host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed;
    QJsonArray names;
    for (const nbns::NameEntry& name : reply.names) {
        names.append(nameJson(reply, name, settings));
    }
    const QJsonValue null(QJsonValue::Null);
    // A round trip where the host sent something in time: an answer or an ICMP error.
    const bool timed =
        replied || host.outcome == Outcome::Refused || host.outcome == Outcome::Unreachable;
    return {{"address", addressText(host.address)},
            {"host", textOrNull(settings.hostName(host.address))},
            {"outcome", outcomeKey(host.outcome)},
            {"detail", textOrNull(host.detail)},
            {"note", textOrNull(reply.note)},
            {"fault", textOrNull(nbns::FaultKey(reply.fault))},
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
            {"mac", textOrNull(macDigits(reply))},
            {"statistics", reply.statistics ? QJsonValue(statisticsJson(*reply.statistics)) : null},
            {"computer_name", textOrNull(nameAt(reply, reply.computerName, settings))},
            {"aliases", QJsonArray::fromStringList(aliasNames(reply, settings))},
            {"workgroup", textOrNull(nameAt(reply, reply.workgroup, settings))},
            {"user", textOrNull(nameAt(reply, reply.user, settings))},
            {"vendor", textOrNull(settings.vendor(macDigits(reply)))},
            {"answered_from",
             host.answeredFrom != 0 ? QJsonValue(addressText(host.answeredFrom)) : null},
            {"addresses", host.registered ? QJsonValue(addressesJson(*host.registered)) : null},
            {"addresses_problem", host.registered ? textOrNull(host.registered->problem) : null}};
}

}  // namespace cli
