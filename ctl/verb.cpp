#include "ctl/verb.h"

#include <algorithm>

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool Verb::takes(const std::string& option) const {
    return std::find(facts_.options.begin(), facts_.options.end(), option) != facts_.options.end();
}

std::shared_ptr<const VerbArguments> Verb::readArguments(CommandWords& words) const {
    words.atMost(0);
    return nullptr;
}

const Verb* findVerb(const std::string& name) {
    for (const Verb* verb : ctlVerbs())
        if (name == verb->name()) return verb;
    return nullptr;
}

void CommandWords::fail(UsageProblem problem, std::string text) {
    if (ok()) error_ = {problem, std::move(text)};
}

bool CommandWords::atMost(std::size_t count) {
    if (words_.size() > count)
        fail(UsageProblem::ExtraArgument,
             verb_ + ": unexpected argument " + quoted(words_[count]) + (count == 0 ? "; it takes none" : ""));
    return ok();
}

const std::string* CommandWords::one(const std::string& expected) {
    if (words_.empty()) missing(expected);
    return atMost(1) && ok() ? &words_[0] : nullptr;
}

void CommandWords::missing(const std::string& expected) {
    fail(UsageProblem::MissingArgument, verb_ + ": missing " + expected);
}

void CommandWords::bad(const std::string& expected, const std::string& got) {
    fail(UsageProblem::BadValue, verb_ + ": expected " + expected + ", got " + got);
}
