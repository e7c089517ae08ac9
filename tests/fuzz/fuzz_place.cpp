// A place as one text (PORT@LINE@id=ID) and the ID ranges of a survey, as a
// person writes them on a command line or in a site file. A place read is
// written back in its canonical form and read as the same place, and that
// form is a fixed point; what an ID range gives is each time a valid ID,
// never 00, never twice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "link/controller_id.h"
#include "ops/id_range.h"
#include "ports/place_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const ParsedPlace parsed = parsePlaceText(text);
    fuzz::check(parsed.place.has_value() == (parsed.problem == PlaceTextProblem::None), "a place or a problem", text);
    if (parsed.place) {
        const PlaceAddress& place = *parsed.place;
        fuzz::check(place.comNo > 0 ? place.device.empty() : !place.device.empty(), "one port", text);
        fuzz::check(place.id.empty() || isControllerId(place.id), "a valid ID", text);
        const std::string written = placeText(place);
        const ParsedPlace again = parsePlaceText(written);
        fuzz::check(again.place.has_value(), "the written place is read", written);
        fuzz::check(*again.place == place, "read back as the same place", written);
        fuzz::check(placeText(*again.place) == written, "the canonical text is a fixed point", written);
        const ParsedPlace port = parsePort(portText(place));
        fuzz::check(port.place && port.place->comNo == place.comNo && port.place->device == place.device,
                    "the port alone is read as the same port", text);
    }

    const ops::IdRangeResult range = ops::parseIdRange(text);
    fuzz::check(range.ok() != range.ids.empty() || text.empty(), "IDs or a problem", text);
    fuzz::check(range.ok() || range.position <= text.size(), "a problem's place in the text", text);
    for (std::size_t i = 0; i < range.ids.size(); ++i) {
        const std::string& id = range.ids[i];
        fuzz::check(isControllerId(id), "each ID valid", text);
        fuzz::check(id != "00", "00 never asked", text);
        fuzz::check(std::find(range.ids.begin(), range.ids.begin() + static_cast<long>(i), id) ==
                        range.ids.begin() + static_cast<long>(i),
                    "each ID once", text);
    }
    return 0;
}
