/*
 * Verb lookup by name and the checks a verb's reader runs on its words; each check records a usage
 * error only while none is set, so the message of the first fault is the one kept.
 */
#include "ctl/verb.h"

#include <algorithm>
#include <utility>

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool Verb::takes(const std::string& option) const {
    return std::find(facts_.options.begin(), facts_.options.end(), option) != facts_.options.end();
}

std::shared_ptr<const VerbArguments> Verb::readArguments(CommandWords& words) const {
    // Without a reader of its own, a verb that is given any word gets a usage error.
    words.atMost(0);
    return nullptr;
}

const Verb* findVerb(const std::string& name) {
    for (const Verb* verb : ctlVerbs())
        if (name == verb->name()) return verb;
    return nullptr;
}

void CommandWords::fail(UsageProblem problem, UsageMessage message) {
    if (ok()) error_ = {problem, std::move(message)};
}

bool CommandWords::atMost(std::size_t count) {
    // With count 0 the message says the verb takes no argument; otherwise the first word past
    // count, words_[count], is quoted as unexpected.
    if (words_.size() > count)
        fail(UsageProblem::ExtraArgument, {count == 0 ? UsageText::TakesNoArgument : UsageText::UnexpectedArgument,
                                           {verb_, quoted(words_[count])}});
    return ok();
}

const std::string* CommandWords::one(const UsageMessage& expected) {
    if (words_.empty()) missing(expected);
    // With no words, missing sets the error and ok() then fails, so null comes back.
    return atMost(1) && ok() ? &words_[0] : nullptr;
}

void CommandWords::missing(const UsageMessage& expected) {
    fail(UsageProblem::MissingArgument, {UsageText::MissingArgument, {verb_, expected}});
}

void CommandWords::bad(const UsageMessage& expected, const UsageMessage& got) {
    fail(UsageProblem::BadValue, {UsageText::ExpectedGot, {verb_, expected, got}});
}
