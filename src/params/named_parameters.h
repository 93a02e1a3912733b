// Named parameters: a parameter record whose every element holds one datagram, stored
// and looked up by name without regard to the case of A-Z.
#pragma once

#include <string>
#include <string_view>

#include "params/datagram.h"
#include "params/ssi.h"

namespace orv {

// Stores `name` (see datagram_join for `type_word`, `number`, `text`), replacing the last
// element of that name in place or appending. False when the record cannot hold it;
// the record is then unchanged.
bool put_parameter(std::string& record, std::string_view name, std::string_view type_word,
                   double number, std::string_view text, const MessageSink& warn = {});

// The same store, telling why a refused store was refused.
SsiStatus put_parameter_status(std::string& record, std::string_view name,
                               std::string_view type_word, double number, std::string_view text,
                               const MessageSink& warn = {});

// The value of the first element whose name equals `request`; "" when none does.
std::string parameter_value(std::string_view record, std::string_view request);

}  // namespace orv
