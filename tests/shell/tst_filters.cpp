/*
 * Drives the attachment filter dialog of the main window as a user does and checks where each
 * filter ends up: in the window's Filters, in seven stored settings, in the filter line with its
 * tooltip, and after the next start. WithDialog opens the dialog from the menu and runs a callback
 * inside its modal loop; Seen takes a snapshot of what the user can see, so a test can prove an
 * action changed nothing. Each test gets a fresh PromptedRunFixture, a fresh save folder and
 * cleared settings, and message boxes are recorded and answered without being shown.
 */
#include "PromptedRunFixture.h"
#include "shell/DesktopSeams.h"
#include "shell/Settings.h"
#include "shell/frmFilters.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Setting keys in the order of the dialog's fields and of Typed; Fields, Fill, Shown and
// StoredTexts all rely on this one order.
const QStringList Keys{"FilterLargerThan", "FilterTypes",     "FilterKeepTypes", "FilterName",
                       "FilterSender",     "FilterOlderThan", "FilterNewerThan"};

// Every filter on, as a user types them.
const QStringList Typed{
    "1M", "application/pdf, image/*", ".ics", "invoice*", "*@example.org", "90d", "2y"};

// Same order as Keys.
QList<QLineEdit*> Fields(const frmFilters& dialog) {
    return {dialog.txtLargerThan, dialog.txtTypes,     dialog.txtKeepTypes, dialog.txtName,
            dialog.txtSender,     dialog.txtOlderThan, dialog.txtNewerThan};
}

// texts must have at least as many entries as there are fields, seven.
void Fill(const frmFilters& dialog, const QStringList& texts) {
    const QList<QLineEdit*> fields = Fields(dialog);
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(texts[i]);
}

QStringList Shown(const frmFilters& dialog) {
    QStringList texts;
    for (const QLineEdit* field : Fields(dialog))
        texts << field->text();
    return texts;
}

QStringList StoredTexts() {
    // A key never written reads as "<never written>", which tells it apart from one written empty,
    // as clearAllTurnsEveryFilterOff needs.
    QStringList texts;
    for (const QString& key : Keys)
        texts << ReadSetting(key, "<never written>");
    return texts;
}

QString ToolTipText(const QWidget* control) {
    // The tooltip is HTML, so it is reduced to plain text before it is compared with Description.
    return QTextDocumentFragment::fromHtml(control->toolTip()).toPlainText();
}

// Opens the dialog from the window's menu, as the user does; act works in it
// while it is up, and whatever act leaves open is cancelled.
bool WithDialog(frmMain& window, const std::function<void(frmFilters&)>& act) {
    bool opened = false;
    // Queued before trigger so that it runs inside the dialog's modal loop; any other modal widget
    // that is up instead is closed so the test cannot hang on it.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<frmFilters*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        opened = true;
        act(*dialog);
        // act may already have closed the dialog with OK, Escape or Cancel; only a dialog still up
        // is rejected.
        if (dialog->isVisible())
            dialog->reject();
    });
    window.mActionsFilters->trigger();
    // Read as soon as trigger returns: if no dialog ran a modal loop, the queued call has not run
    // yet and this is false.
    return opened;
}

// What the user can see of the filters the main window runs with.
struct Seen {
    QString description;
    QStringList stored;
    QString line;
    QString toolTip;

    explicit Seen(const frmMain& window)
        : description(window.Filters.Description()), stored(StoredTexts()),
          line(window.lblFilters->text()), toolTip(ToolTipText(window.lblFilters)) {}

    // Compares all four views member by member, for QCOMPARE.
    bool operator==(const Seen&) const = default;
};

// Found by QCOMPARE for Seen, so a failed comparison prints the four views joined by " / ", with
// the stored texts joined by '|'.
char* toString(const Seen& seen) {
    return QTest::toString(
        QStringList{seen.description, seen.stored.join('|'), seen.line, seen.toolTip}.join(" / "));
}

} // namespace

class tst_Filters : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Runtime folder for the single-instance lock that the window takes at start.
    QTemporaryDir m_runtime;
    // A new folder for saved attachments in each test, so file lists never show files from earlier
    // tests.
    std::unique_ptr<QTemporaryDir> m_saved;
    std::unique_ptr<PromptedRunFixture> m_run;
    QStringList m_shown;

    frmMain& Main() { return *m_run->window; }

    // The next start of the program, over the same store and settings.
    void Restart() {
        // The old window goes first, because a window started while another still lives is
        // refused.
        m_run->window.reset();
        m_run->window = std::make_unique<frmMain>(
            [root = m_run->StoreRoot()] { return OpenNamespace(StoreOptions{{root}}); });
        QVERIFY(Main().Form_Load());
    }

    void Accept(const QStringList& texts) {
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) {
            Fill(dialog, texts);
            dialog.cmdOK->click();
        }));
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            m_shown << request.text;
            // Yes to every yes/no question and Ok to the rest, so runs that ask go on without a
            // user.
            return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
        });
    }

    void init() {
        // The old run ends before the settings are cleared and its save folder is deleted, so what
        // it writes while closing is cleared too and it never works in a removed folder.
        m_run.reset();
        QSettings(QStringLiteral("Quillmere"), QStringLiteral("Quillmere")).clear();
        m_saved = std::make_unique<QTemporaryDir>();
        m_run = std::make_unique<PromptedRunFixture>(m_saved->path());
        m_shown.clear();
    }

    void okStoresTheFiltersAndTheNextStartRestoresThem() {
        QVERIFY(WithDialog(Main(), [](frmFilters& dialog) {
            Fill(dialog, Typed);
            // Return in the last field accepts the dialog as OK does.
            QTest::keyClick(dialog.txtNewerThan, Qt::Key_Return);
        }));
        const AttachmentFilters& filters = Main().Filters;
        // "1M" means 1 << 20 = 1048576 bytes; the type text is split at ", " into two entries.
        QCOMPARE(filters.largerThan, qint64(1) << 20);
        QCOMPARE(filters.types, (QStringList{"application/pdf", "image/*"}));
        QCOMPARE(filters.keepTypes, QStringList{".ics"});
        QCOMPARE(filters.name, QString("invoice*"));
        QCOMPARE(filters.sender, QString("*@example.org"));
        QVERIFY(filters.olderThan && filters.newerThan);
        QCOMPARE(filters.olderThan->Text(), QString("90 days"));
        QCOMPARE(filters.newerThan->Text(), QString("2 years"));
        // The settings hold the texts as typed, not the parsed values.
        QCOMPARE(StoredTexts(), Typed);
        QCOMPARE(ToolTipText(Main().lblFilters), filters.Description());
        QVERIFY(Main().lblFilters->text().startsWith("Only attachments of 1 MB or more"));
        QVERIFY(m_shown.isEmpty());

        const Seen before(Main());
        Restart();
        // After a restart the description, stored texts, line and tooltip all match, and the
        // dialog shows the typed texts again.
        QCOMPARE(Seen(Main()), before);
        QStringList shown;
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) { shown = Shown(dialog); }));
        QCOMPARE(shown, Typed);
    }

    void aMalformedSizeOrAgeIsRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("example");
        // Each row names the field by its object name, a text it must refuse, and the caption and
        // example the refusal must quote.
        QTest::newRow("size in bytes spelt out") << "txtLargerThan"
                                                 << "12 MB"
                                                 << "Only attachments of at least"
                                                 << "500k";
        QTest::newRow("size with a fraction") << "txtLargerThan"
                                              << "1.5M"
                                              << "Only attachments of at least"
                                              << "500k";
        QTest::newRow("age in weeks") << "txtOlderThan"
                                      << "3w"
                                      << "Only messages older than"
                                      << "90d";
        QTest::newRow("age without a unit") << "txtNewerThan"
                                            << "90"
                                            << "Only messages newer than"
                                            << "90d";
    }

    // The other fields' changes are refused with the bad one: OK takes all
    // fields or none.
    void aMalformedSizeOrAgeIsRefused() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QString, example);
        // A valid .pdf filter first, so the state checked at the end holds something a wrongly
        // accepted OK would overwrite.
        Accept({"", ".pdf", "", "", "", "", ""});
        const Seen before(Main());

        bool stayedOpen = false;
        QString focus;
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) {
            // A valid change in another field; Seen still matching at the end proves it was
            // dropped along with the bad one.
            dialog.txtTypes->setText(".zip");
            auto* bad = dialog.findChild<QLineEdit*>(field);
            QVERIFY(bad);
            bad->setText(text);
            dialog.cmdOK->click();
            stayedOpen = dialog.isVisible();
            // Read while the dialog is still up, after the refusal has moved focus to the bad
            // field.
            focus = dialog.focusWidget()->objectName();
        }));
        QVERIFY(stayedOpen);
        QCOMPARE(focus, field);
        QCOMPARE(m_shown.size(), 1);
        for (const QString& part : {text, caption, example})
            QVERIFY2(m_shown[0].contains(part), qPrintable(m_shown[0]));
        QCOMPARE(Seen(Main()), before);
    }

    void leavingWithoutOkChangesNothing_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Clear All, then Cancel") << "clear";
    }

    void leavingWithoutOkChangesNothing() {
        QFETCH(QString, way);
        Accept(Typed);
        const Seen before(Main());
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) {
            Fill(dialog, {"2G", ".zip", "", "", "", "", ""});
            if (way == "escape") {
                // Escape closes the dialog by itself, so Cancel is not clicked and WithDialog has
                // nothing left to close.
                QTest::keyClick(dialog.txtTypes, Qt::Key_Escape);
                return;
            }
            // Clear All only empties the fields; Cancel still drops that.
            if (way == "clear")
                dialog.cmdClearAll->click();
            dialog.cmdCancel->click();
        }));
        QCOMPARE(Seen(Main()), before);
        QVERIFY(m_shown.isEmpty());
    }

    void clearAllTurnsEveryFilterOff() {
        Accept(Typed);
        QVERIFY(WithDialog(Main(), [](frmFilters& dialog) {
            dialog.cmdClearAll->click();
            dialog.cmdOK->click();
        }));
        QVERIFY(Main().Filters.IsEmpty());
        // Clearing writes every key as an empty text rather than leaving or removing it.
        QCOMPARE(StoredTexts(), QStringList(Keys.size(), QString()));
        QCOMPARE(Main().lblFilters->text(), QString());
        QCOMPARE(Main().lblFilters->toolTip(), QString());
    }

    void storedTextsThatNoLongerParseAreOff() {
        // Texts the parser refuses, next to a .pdf filter that stays valid.
        WriteSetting("FilterLargerThan", "huge");
        WriteSetting("FilterOlderThan", "3w");
        WriteSetting("FilterTypes", ".pdf");
        Restart();
        // Refused texts are off: size 0 and no age limit, and the line lists only the type filter.
        QCOMPARE(Main().Filters.largerThan, qint64(0));
        QVERIFY(!Main().Filters.olderThan);
        QCOMPARE(Main().Filters.types, QStringList{".pdf"});
        QCOMPARE(Main().lblFilters->text(), QString("Only attachments types .pdf"));
        QStringList shown;
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) { shown = Shown(dialog); }));
        // The dialog shows refused texts as empty, not as stored, and the start shows no message
        // about them.
        QCOMPARE(shown, (QStringList{"", ".pdf", "", "", "", "", ""}));
        QVERIFY(m_shown.isEmpty());
    }

    // The dialog opens in the first field, and Tab goes down the fields and
    // then along the buttons.
    void theTabKeyFollowsTheFieldsTopToBottom() {
        QStringList order;
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) {
            const QWidget* first = dialog.focusWidget();
            const QWidget* at = first;
            do {
                order << at->objectName();
                // Steps along the focus chain past widgets that take no Tab focus or are hidden;
                // the outer loop stops on coming back to the first field.
                do
                    at = at->nextInFocusChain();
                while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible());
            } while (at != first);
        }));
        QCOMPARE(order, (QStringList{"txtLargerThan", "txtTypes", "txtKeepTypes", "txtName",
                                     "txtSender", "txtOlderThan", "txtNewerThan", "cmdClearAll",
                                     "cmdOK", "cmdCancel"}));
    }

    // Each control of the dialog lies inside it, apart from the others, and
    // shows its text whole.
    void theDialogShowsEveryTextWhole() {
        QStringList cut;
        QVERIFY(WithDialog(Main(), [&](frmFilters& dialog) {
            // Only direct children: each is checked against the dialog's rect and against every
            // sibling.
            const QList<QWidget*> controls =
                dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (const QWidget* control : controls) {
                const QRect place = control->geometry();
                bool whole = dialog.rect().contains(place);
                for (const QWidget* other : controls)
                    whole = whole && (other == control || !other->geometry().intersects(place));
                if (const auto* label = qobject_cast<const QLabel*>(control)) {
                    // A wrapping label must fit its text's height at its width; other labels and
                    // push buttons must fit their preferred width.
                    whole = whole && (label->wordWrap()
                                          ? label->heightForWidth(place.width()) <= place.height()
                                          : label->sizeHint().width() <= place.width());
                } else if (qobject_cast<const QPushButton*>(control)) {
                    whole = whole && control->sizeHint().width() <= place.width();
                }
                if (!whole)
                    cut << control->objectName();
            }
        }));
        QCOMPARE(cut, QStringList());
    }

    // The longest description every filter can give still shows within the
    // window as one whole line, and in full in its tooltip.
    void theFilterLineStaysWholeInsideTheWindow() {
        // Eight copies of a long MIME type make both type lists far longer than the window; with
        // the 80-character name and sender and the largest size and ages this gives a very long
        // Description.
        const QString types =
            QStringList(8, "application/vnd.ms-excel.sheet.macroEnabled.12").join(", ");
        Accept({"999999999999", types, types, QString(80, 'n') + "*", QString(80, 's'), "99999d",
                "99999y"});
        Main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Main()));

        const QLabel* line = Main().lblFilters;
        const QString description = Main().Filters.Description();
        QVERIFY(line->isVisible());
        QCOMPARE(ToolTipText(line), description);
        // The line is cut with an ellipsis, and what is left is the start of the full Description.
        QVERIFY(line->text().endsWith(QChar(0x2026)));
        QVERIFY(description.startsWith(line->text().chopped(1)));
        const QRect text = line->contentsRect();
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= text.width());
        QVERIFY(line->fontMetrics().height() <= text.height());

        const QWidget* client = Main().centralWidget();
        const QRect place(line->mapTo(client, QPoint(0, 0)), line->size());
        // The line lies within the client area and on its screen, and no other visible widget of
        // the client area overlaps it apart from its own parents.
        QVERIFY(client->rect().contains(place));
        QVERIFY(line->screen()->geometry().contains(
            QRect(line->mapToGlobal(QPoint(0, 0)), line->size())));
        for (const QWidget* other : client->findChildren<QWidget*>()) {
            if (other == line || other->isAncestorOf(line) || !other->isVisible())
                continue;
            const QRect otherPlace(other->mapTo(client, QPoint(0, 0)), other->size());
            QVERIFY2(!otherPlace.intersects(place), qPrintable(other->objectName()));
        }
    }

    void saveAllTakesOnlyTheAttachmentsThatPass() {
        // 2048 bytes, over the 1k limit; small.pdf has one byte.
        const QByteArray big(2048, 'b');
        m_run->Deliver("First", {{"big.pdf", big}, {"small.pdf", "s"}, {"big.zip", big}});
        m_run->Deliver("Second", {{"other.PDF", big + big}});
        // Only attachments of at least 1k with type .pdf pass; optActions[1] is the save-all
        // method.
        Accept({"1k", ".pdf", "", "", "", "", ""});
        Main().optActions[1]->setChecked(true);
        Main().cmdActivate->click();

        QVERIFY(!m_shown.isEmpty());
        QVERIFY2(m_shown.last().startsWith("All eMails have been checked!"),
                 qPrintable(m_shown.join('\n')));
        // big.pdf and other.PDF pass, the second showing that the type match ignores letter case;
        // small.pdf is too small and big.zip has the wrong type.
        QCOMPARE(QDir(m_saved->path()).entryList(QDir::Files),
                 (QStringList{"F) Store~Work S) First  A)big.pdf",
                              "F) Store~Work S) Second  A)other.PDF"}));
        QCOMPARE(ReadAll(m_saved->path() + "/F) Store~Work S) First  A)big.pdf"), big);
        // What each message keeps: the first its two refused attachments, the second nothing.
        QCOMPARE(m_run->Contents(), (QList<QStringList>{{"small.pdf", "big.zip"}, {}}));
    }
};

QTEST_MAIN(tst_Filters)
#include "tst_filters.moc"
