#pragma once

// Why a reply is not what a node status or name query response must be: one table of
// faults for both decoders.

#include <QString>

namespace nbns {

enum class Fault {
    None,
    ShortHeader,         // fewer than 12 bytes
    NotResponse,         // R bit clear
    WrongOpcode,         // OPCODE other than query
    NegativeResponse,    // RCODE other than 0 where only a positive response is an answer
    NoAnswer,            // ANCOUNT 0 in a positive response
    TruncatedQuestion,   // QDCOUNT questions do not fit in the datagram
    TruncatedName,       // RR_NAME runs past the datagram
    NamePointerPastEnd,  // a label string pointer of a name leads past the datagram
    ReservedLabel,       // a name holds a label of the reserved types 0x40 or 0x80
    NamePointerLoop,     // the label string pointers of a name lead round in a circle
    NameTooLong,         // a name longer than 255 bytes
    BadName,             // RR_NAME not a 32-letter encoded NetBIOS name (with any scope)
    ShortRecord,         // RR_TYPE .. RDLENGTH (or NUM_NAMES) missing
    NotNbstat,           // RR_TYPE of a node status response not NBSTAT
    NotNb,               // RR_TYPE of a name query response not NB (nor NULL when negative)
    WrongClass,          // RR_CLASS not IN
    RdataBeyondData,     // RDLENGTH reaches past the datagram
    NamesBeyondData,     // NUM_NAMES entries do not fit in RDATA
    BadRdLength,         // a positive name query response not a whole number of ADDR_ENTRYs
};

// A stable identifier for scripts, "short_header", "names_beyond_data"... ("" for None).
QString FaultKey(Fault fault);
// A short English phrase ("" for None).
QString FaultText(Fault fault);

}  // namespace nbns
