/*
 * Changes and queries one mode's parameter set. Each change of the list also raises
 * listGeneration, so a wait that remembered the old number can tell that its list is gone.
 */
#include "settings/ParameterSet.h"

#include "settings/ParameterKinds.h"

namespace settings {

void ParameterSet::appendParameter(const QString& name)
{
    contentArray.append(name);
    ++listGeneration;
}

void ParameterSet::clearList()
{
    messArray.clear();
    fixTextArray.clear();
    contentArray.clear();
    ++listGeneration;
}

void ParameterSet::replaceList(QStringList list)
{
    // Captured values and fixed texts stay as they were; the caller must replace them to match.
    contentArray = std::move(list);
    ++listGeneration;
}

uint32_t ParameterSet::fixedEntries() const
{
    uint32_t count = 0;
    for (const QString& entry : contentArray) {
        count += entry == kFixed;  // equality looks at the length first
    }
    return count;
}

bool ParameterSet::holdsCapturedKind() const
{
    for (const QString& entry : contentArray) {
        const Kind kind = kindOf(entry);
        if (kind == Kind::Scan || kind == Kind::Manual) {
            return true;
        }
    }
    return false;
}

bool ParameterSet::canStart() const
{
    // The presence test comes first because an absent optional must not be dereferenced.
    return ipStr && !ipStr->isEmpty() && !contentArray.isEmpty();
}

void ParameterSet::resetWalk()
{
    whichStep = 0;
    fixCount = 0;
    messArray.clear();
}

}  // namespace settings
