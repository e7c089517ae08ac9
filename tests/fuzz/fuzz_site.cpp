// The site file: whatever the text, it gives places or problems, never both;
// every problem is at a line and column of the text; and places read are
// written back as a file that is read as the same places.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "site/site_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SiteFile site = parseSiteFile(text);
    if (!site.ok()) {
        fuzz::check(site.places.empty(), "no places beside a problem", text);
        for (const SiteFileProblem& problem : site.problems)
            fuzz::check(problem.line >= 1 && problem.column >= 1, "each problem at a line and column", text);
        return 0;
    }
    const std::string written = siteFileText(site.places);
    const SiteFile again = parseSiteFile(written);
    fuzz::check(again.ok(), "the written file is read", written);
    fuzz::check(again.places == site.places, "read back as the same places", written);
    fuzz::check(siteFileText(again.places) == written, "the written file is a fixed point", written);
    return 0;
}
