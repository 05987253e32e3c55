/*
 * Keeps a combo box's entries in one settings string and lets the user delete single entries.
 * EncodeHistory and DecodeHistory convert between the entry list and length-prefixed text.
 * LoadHistoryList and SaveHistoryList move that text between the settings store and the box. The
 * HistoryDeletion filter, installed on the box, its line edit and its drop-down view, removes an
 * entry and rewrites the setting at once.
 */
#include "HistoryList.h"

#include "DesktopSeams.h"
#include "Settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// A length field has two digits, so a longer entry could never be read back.
constexpr int LongestStorableEntry = 99;

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QStringList Entries(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

void StoreEntries(const QComboBox* box, const QString& key) {
    WriteSetting(key, EncodeHistory(Entries(box)));
}

class HistoryDeletion : public QObject {
public:
    HistoryDeletion(QComboBox* box, const QString& key) : QObject(box), m_box(box), m_key(key) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Delete carries the keypad modifier, and masking it lets Shift with either Delete
        // key count.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() != Qt::Key_Delete || modifiers != Qt::ShiftModifier)
            return QObject::eventFilter(watched, event);
        if (watched == m_box->view())
            DeleteHighlightedEntry();
        else
            DeleteCurrentEntry();
        // The key is consumed so the box or its line edit does not also act on it.
        return true;
    }

private:
    static bool Confirmed() {
        return MsgBox(QStringLiteral("Delete This Item?"), MsgIcon::None, MsgButtons::YesNo) ==
               MsgAnswer::Yes;
    }

    void DeleteCurrentEntry() {
        if (!Confirmed())
            return;
        const QString text = m_box->currentText();
        // The match is exact and case-sensitive, so an entry that differs only in case stays.
        const int index = m_box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return;
        RemoveEntry(index);
    }

    // In the open drop-down the user points at an entry rather than typing it.
    void DeleteHighlightedEntry() {
        const int index = m_box->view()->currentIndex().row();
        // The question is a window of its own; an open drop-down would hide
        // behind it or take its click.
        m_box->hidePopup();
        if (index < 0 || !Confirmed())
            return;
        RemoveEntry(index);
    }

    void RemoveEntry(int index) {
        // Removing the current item can change the edit text, so the text is taken first and put
        // back after.
        const QString text = m_box->currentText();
        m_box->removeItem(index);
        m_box->setEditText(text);
        StoreEntries(m_box, m_key);
    }

    QComboBox* m_box;
    QString m_key;
};

} // namespace

QString EncodeHistory(const QStringList& entries) {
    QString stored;
    int kept = 0;
    for (const QString& entry : entries) {
        // Past 50 kept entries the rest are dropped, while empty entries and entries over 99
        // characters are skipped without counting; for example, ["", "x"] encodes as "01x".
        if (kept == StoredHistoryEntries)
            break;
        if (entry.isEmpty() || entry.size() > LongestStorableEntry)
            continue;
        stored += QStringLiteral("%1").arg(entry.size(), 2, 10, QLatin1Char('0')) + entry;
        ++kept;
    }
    return stored;
}

QStringList DecodeHistory(const QString& stored) {
    QStringList entries;
    qsizetype at = 0;
    while (at < stored.size()) {
        const QStringView field = QStringView(stored).mid(at, 2);
        // A fragment shorter than two characters, or a non-digit, ends decoding and keeps the
        // entries read so far.
        if (field.size() != 2 || !IsAsciiDigit(field[0]) || !IsAsciiDigit(field[1]))
            break;
        const int length = field.toInt();
        at += 2;
        // A length that runs past the end marks a cut-short string, and the partial entry is
        // dropped.
        if (at + length > stored.size())
            break;
        const QString entry = stored.mid(at, length);
        if (!entry.isEmpty())
            entries << entry;
        at += length;
    }
    return entries;
}

void LoadHistoryList(QComboBox* box, const QString& key) {
    box->addItems(DecodeHistory(ReadSetting(key, QString())));
    if (box->count() > 0) {
        box->setCurrentIndex(0);
        // The selection behaves as if the user had chosen the entry.
        emit box->activated(0);
    }
}

void SaveHistoryList(QComboBox* box, const QString& key) {
    const QString text = box->currentText();
    if (!text.isEmpty()) {
        // The old copy is removed before inserting at the top, so the text appears once: the list
        // [b, a] saved with text a becomes [a, b].
        const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->removeItem(index);
        box->insertItem(0, text);
    }
    box->setEditText(text);
    StoreEntries(box, key);
}

void InstallHistoryDeletion(QComboBox* box, const QString& key) {
    // The filter is parented to the box and is destroyed with it.
    auto* filter = new HistoryDeletion(box, key);
    box->installEventFilter(filter);
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(filter);
    box->view()->installEventFilter(filter);
}
