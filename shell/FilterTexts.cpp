/*
 * It moves the seven filter texts between the settings and FilterTexts through one table of
 * setting keys and member pointers, and turns the texts into AttachmentFilters.
 */
#include "FilterTexts.h"

#include "Settings.h"

namespace {

struct StoredText {
    const char* key;
    QString FilterTexts::*text;
};

// Reading and writing share this table, so each key stays paired with its member. A new filter
// field needs just one row here.
const StoredText StoredTexts[] = {
    {"FilterLargerThan", &FilterTexts::largerThan}, {"FilterTypes", &FilterTexts::types},
    {"FilterKeepTypes", &FilterTexts::keepTypes},   {"FilterName", &FilterTexts::name},
    {"FilterSender", &FilterTexts::sender},         {"FilterOlderThan", &FilterTexts::olderThan},
    {"FilterNewerThan", &FilterTexts::newerThan},
};

} // namespace

FilterTexts ReadFilterTexts() {
    FilterTexts texts;
    for (const StoredText& stored : StoredTexts)
        texts.*stored.text = ReadSetting(QString::fromLatin1(stored.key), QString()).trimmed();
    // The texts are checked on read, so a size or age that does not parse is cleared before the
    // dialog shows it.
    if (!SizeFromText(texts.largerThan))
        texts.largerThan.clear();
    for (QString* age : {&texts.olderThan, &texts.newerThan}) {
        if (!AgeFromText(*age))
            age->clear();
    }
    return texts;
}

void WriteFilterTexts(const FilterTexts& texts) {
    for (const StoredText& stored : StoredTexts)
        WriteSetting(QString::fromLatin1(stored.key), texts.*stored.text);
}

AttachmentFilters FiltersFromTexts(const FilterTexts& texts) {
    AttachmentFilters filters;
    // An empty or unparsable size gives 0, which Selection::Admits treats as no size limit. An
    // unparsable age gives no value, which sets no day bound.
    filters.largerThan = SizeFromText(texts.largerThan).value_or(0);
    filters.types = ListFromText(texts.types);
    filters.keepTypes = ListFromText(texts.keepTypes);
    filters.name = texts.name.trimmed();
    filters.sender = texts.sender.trimmed();
    filters.olderThan = AgeFromText(texts.olderThan);
    filters.newerThan = AgeFromText(texts.newerThan);
    return filters;
}
