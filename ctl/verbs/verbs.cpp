// The list of qx530ctl's verbs, in the order the help shows them. A new verb
// is a file of its own in this folder, defining verbs::NAME(), and one line
// here.
#include "ctl/verb.h"

#define QX_CTL_VERBS(VERB) \
    VERB(scan)             \
    VERB(info)             \
    VERB(setClock)         \
    VERB(alarm)            \
    VERB(card)             \
    VERB(factoryDefault)   \
    VERB(lineSetting)      \
    VERB(watch)            \
    VERB(send)             \
    VERB(autoTest)         \
    VERB(records)          \
    VERB(runs)             \
    VERB(discover)         \
    VERB(ports)

namespace verbs {
#define QX_DECLARE_VERB(name) const Verb& name();
QX_CTL_VERBS(QX_DECLARE_VERB)
#undef QX_DECLARE_VERB
}  // namespace verbs

const std::vector<const Verb*>& ctlVerbs() {
#define QX_LIST_VERB(name) &verbs::name(),
    static const std::vector<const Verb*> all = {QX_CTL_VERBS(QX_LIST_VERB)};
#undef QX_LIST_VERB
    return all;
}
