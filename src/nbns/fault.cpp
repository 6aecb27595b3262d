#include "nbns/fault.h"

#include <iterator>

namespace nbns {

namespace {

struct FaultName {
    const char* key;
    const char* text;
};

// In the order of Fault. A record of the wrong type has one key for both responses and
// says which type it should have been.
constexpr FaultName kFaultNames[] = {
    {"", ""},
    {"short_header", "header shorter than 12 bytes"},
    {"not_response", "not a response"},
    {"wrong_opcode", "opcode is not query"},
    {"negative_response", "negative response"},
    {"no_answer", "no answer record"},
    {"truncated_question", "question cut short"},
    {"truncated_name", "answer name cut short"},
    {"name_pointer_past_end", "name points past the datagram"},
    {"reserved_label", "name has a label of a reserved type"},
    {"name_pointer_loop", "name pointers lead round in a circle"},
    {"name_too_long", "name longer than 255 bytes"},
    {"bad_name", "answer name is not an encoded NetBIOS name"},
    {"short_record", "answer record cut short"},
    {"wrong_type", "record type is not NBSTAT"},
    {"wrong_type", "record type is not NB"},
    {"wrong_class", "record class is not IN"},
    {"rdata_beyond_data", "RDLENGTH reaches past the datagram"},
    {"names_beyond_data", "NUM_NAMES entries do not fit"},
    {"bad_rdlength", "RDLENGTH is not a whole number of address entries"},
};
static_assert(std::size(kFaultNames) == static_cast<std::size_t>(Fault::BadRdLength) + 1);

}  // namespace

QString FaultKey(Fault fault) {
    return QLatin1StringView(kFaultNames[static_cast<std::size_t>(fault)].key);
}

QString FaultText(Fault fault) {
    return QLatin1StringView(kFaultNames[static_cast<std::size_t>(fault)].text);
}

}  // namespace nbns
