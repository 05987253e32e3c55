#pragma once

#include "processing/AttachmentFilters.h"

#include <QString>

// The filters as the user typed them into the filter dialog. The settings
// keep the texts rather than the values, so that the dialog shows them again
// as they were typed. An empty text is a filter that is off.
struct FilterTexts {
    QString largerThan;
    QString types;
    QString keepTypes;
    QString name;
    QString sender;
    QString olderThan;
    QString newerThan;
};

// The stored texts. A size or age that does not parse (a hand-edited file, a
// form this version does not know) reads as empty, so that its filter is off
// and the dialog shows it off.
FilterTexts ReadFilterTexts();
void WriteFilterTexts(const FilterTexts& texts);

// A size or age that does not parse leaves its filter off.
AttachmentFilters FiltersFromTexts(const FilterTexts& texts);
