// qx530ctl: the controller's operations from a shell or a script, with the
// settings of the window.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/config_directory.h"
#include "ctl/arguments.h"
#include "ctl/ctl_run.h"
#include "ctl/output.h"
#include "ctl/verb.h"
#include "i18n/ctl_usage_texts.h"
#include "qx_version.h"

namespace {

// Writes the whole text and reports whether it reached the stream.
bool writeAll(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine parsed = parseCtlArguments(words);
    if (!parsed.ok()) {
        // In the language a run would use: the one asked for, wherever it is
        // on the line, else the stored one.
        const std::optional<int> asked = languageAsked(words);
        const int language = asked ? *asked : storedLanguage(configDirectory());
        static_cast<void>(writeAll(stderr, terminalText("qx530ctl: " + parsed.error.text(language)) + "\n" +
                                               usageText(UsageText::TryHelp, language) + "\n"));
        return static_cast<int>(CtlStatus::Usage);
    }
    switch (parsed.options.action) {
    case CtlOptions::Action::Help: return writeAll(stdout, ctlHelpText()) ? 0 : 1;
    case CtlOptions::Action::Version: return writeAll(stdout, std::string("qx530ctl ") + QX_VERSION + "\n") ? 0 : 1;
    case CtlOptions::Action::Run: break;
    }
    CtlOutput output(stdout, stderr, parsed.options.json);
    const std::unique_ptr<CtlRun> run = parsed.options.verb->start(parsed.options, configDirectory(), output);
    return static_cast<int>(run->run());
}
