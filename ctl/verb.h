#pragma once
// qx530ctl's verbs, one object each: the word that names it, the arguments
// it takes, its help, the places it reaches, the options of its own it
// takes, its reader of its own words and the run that carries it out. Each
// verb lives in a file of its own under ctl/verbs/ and is listed once in
// ctl/verbs/verbs.cpp; the command line, the help text and the run read
// them from there.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ctl/options.h"

class CtlRun;
class CtlOutput;

// Where a verb works, which decides the options it takes and how it runs.
enum class CtlReach {
    NoPort,      // opens nothing: no place, line setting or ID
    EveryPort,   // tries COM1..COM16 itself: no place or ID; --line narrows it
    OnePlace,    // one place (the given or the saved one), held for as long as it runs
    Places,      // the places given, all at once, or the saved one
};

// A verb's own words as its reader sees them: the words, the options read
// so far, and the usage error of the first one at fault.
class CommandWords {
public:
    CommandWords(const std::string& verb, const std::vector<std::string>& words, const CtlOptions& options,
                 UsageError& error)
        : verb_(verb), words_(words), options_(options), error_(error) {}

    const std::vector<std::string>& words() const { return words_; }
    const CtlOptions& options() const { return options_; }
    bool ok() const { return error_.problem == UsageProblem::None; }

    // False after an error for a word beyond the first count.
    bool atMost(std::size_t count);
    // The one word the verb takes, or null after an error.
    const std::string* one(const UsageMessage& expected);
    // "VERB: expected EXPECTED, got GOT" (got as given, quoted or not).
    void bad(const UsageMessage& expected, const UsageMessage& got);
    // "VERB: missing EXPECTED".
    void missing(const UsageMessage& expected);

private:
    void fail(UsageProblem problem, UsageMessage message);

    std::string verb_;
    const std::vector<std::string>& words_;
    const CtlOptions& options_;
    UsageError& error_;
};

class Verb {
public:
    struct Facts {
        const char* name;
        std::string usage;   // its arguments as the help shows them; empty: none
        std::string help;    // one line or more, each continued under the first
        CtlReach reach;
        // The options only some verbs take ("--seconds", "--export", ...)
        // that this one takes.
        std::vector<std::string> options;
    };

    explicit Verb(Facts facts) : facts_(std::move(facts)) {}
    virtual ~Verb() = default;
    Verb(const Verb&) = delete;
    Verb& operator=(const Verb&) = delete;

    const char* name() const { return facts_.name; }
    const std::string& usage() const { return facts_.usage; }
    const std::string& help() const { return facts_.help; }
    CtlReach reach() const { return facts_.reach; }
    bool takes(const std::string& option) const;

    // Reads the verb's own words; what it keeps, or null. By default it
    // takes none.
    virtual std::shared_ptr<const VerbArguments> readArguments(CommandWords& words) const;
    // The run of this verb with these options.
    virtual std::unique_ptr<CtlRun> start(const CtlOptions& options, std::string configDir,
                                          CtlOutput& output) const = 0;

private:
    Facts facts_;
};

// A verb whose run is the class Run (a CtlRun) and whose words, if any, are
// read by a function.
template <class Run>
class VerbOf final : public Verb {
public:
    using Reader = std::shared_ptr<const VerbArguments> (*)(CommandWords& words);
    explicit VerbOf(Facts facts, Reader reader = nullptr) : Verb(std::move(facts)), reader_(reader) {}

    std::shared_ptr<const VerbArguments> readArguments(CommandWords& words) const override {
        return reader_ ? reader_(words) : Verb::readArguments(words);
    }
    std::unique_ptr<CtlRun> start(const CtlOptions& options, std::string configDir,
                                  CtlOutput& output) const override {
        return std::make_unique<Run>(options, std::move(configDir), output);
    }

private:
    Reader reader_;
};

// Every verb, in the order the help lists them.
const std::vector<const Verb*>& ctlVerbs();
// The verb of that name; null when there is none.
const Verb* findVerb(const std::string& name);
