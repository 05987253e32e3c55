/*
 * A folder picker lets the user walk the namespace's folder tree one level at a time, appending
 * each chosen name to the combo box text. The current level is held in ListedFolders.
 * FolderPathSeparator is empty at the top level, so the first name gets no leading "/". One
 * button's caption, Select or Save, also decides which of two steps it takes. Handlers that reach
 * the store run through Guarded, and key presses arrive through eventFilter.
 */
#include "FolderBrowser.h"

#include "mailstore/FolderCollection.h"
#include "mailstore/MailStoreError.h"
#include "shell/DesktopSeams.h"
#include "shell/HistoryList.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// cmdSelectFolder_Click compares the button's text against SelectCaption to choose its step, so
// this caption doubles as state.
const QString SelectCaption = QStringLiteral("Select");
const QString SaveCaption = QStringLiteral("Save In Dropdown List");

// A user reads "sorted by name" without regard to letter case, unlike the
// store's own order; the entry's place in the collection stays its data.
class FolderEntry : public QListWidgetItem {
public:
    FolderEntry(const QString& name, int place) : QListWidgetItem(name) {
        // The 1-based place in the collection is stored, so the entry still finds its folder in
        // whatever order the list shows.
        setData(Qt::UserRole, place);
    }

    bool operator<(const QListWidgetItem& other) const override {
        const int byName = text().compare(other.text(), Qt::CaseInsensitive);
        // Comparing case-insensitively puts "archive" before "Inbox". Equal names then fall back
        // to a case-sensitive compare, so "inbox" and "Inbox" keep a fixed order.
        return byName != 0 ? byName < 0 : text() < other.text();
    }
};

} // namespace

FolderBrowser::FolderBrowser(const Controls& controls, const FolderResolution& folder,
                             QObject* parent)
    : QObject(parent), m_controls(controls), m_folder(folder) {
    m_controls.FolderList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_controls.FolderList->installEventFilter(this);
    m_controls.txtFolderToManage->installEventFilter(this);
    // Typed keys reach the combo box's line edit, so the edit is watched as well as the combo box.
    if (QLineEdit* edit = m_controls.txtFolderToManage->lineEdit())
        edit->installEventFilter(this);

    connect(m_controls.cmdBrowseManage, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdBrowseManage_Click(); }); });
    connect(m_controls.cmdBrowseFolders, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdBrowseFolders_Click(); }); });
    connect(m_controls.cmdSelectFolder, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdSelectFolder_Click(); }); });
    connect(m_controls.FolderList, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { StepDown(); }); });
    // Picking from the drop-down does not touch the store, so this handler runs without Guarded.
    connect(m_controls.txtFolderToManage, &QComboBox::activated, this,
            [this] { txtFolderToManage_Click(); });
}

bool FolderBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_controls.FolderList) {
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter) {
            FolderList_KeyPress(key->key());
            // Consuming Escape and Enter keeps the list from also acting on them.
            return true;
        }
    } else if (!key->text().isEmpty() && key->key() != Qt::Key_Delete) {
        // Only keys that type a character count; the key itself goes on.
        txtFolderToManage_KeyPress();
    }
    return QObject::eventFilter(watched, event);
}

// Only MailStoreError is caught. Browsing is ended and the window repainted before the modal box
// appears, so the box sits over a settled window.
template <typename Handler> void FolderBrowser::Guarded(Handler handler) {
    try {
        handler();
    } catch (const MailStoreError& error) {
        EndBrowsing();
        m_controls.cmdSelectFolder->hide();
        Repaint();
        MsgBox(QStringLiteral("The mail folders could not be listed. ") + error.description());
    }
}

void FolderBrowser::cmdBrowseManage_Click() {
    m_controls.cmdSelectFolder->setText(SelectCaption);
    m_controls.cmdSelectFolder->show();
    m_controls.FolderList->show();
    m_controls.txtFolderToManage->setEditText(QString());
    m_controls.lblCount->clear();
    Repaint();
    // click() runs the browse handler at once, through its own Guarded wrapper.
    m_controls.cmdBrowseFolders->click();
}

void FolderBrowser::cmdBrowseFolders_Click() {
    const std::shared_ptr<MailNamespace> outlookNamespace = m_folder.OutlookNamespace;
    if (!outlookNamespace)
        throw MailStoreError(QStringLiteral("No mail store is open."));
    // The namespace's own folders form the top level.
    ListedFolders = outlookNamespace->Folders();
    // An empty namespace shows an empty list rather than entries that point
    // into the previous level.
    ListLevel();
    FolderPathSeparator.clear();
    m_controls.FolderList->setEnabled(true);
}

void FolderBrowser::cmdSelectFolder_Click() {
    if (m_controls.cmdSelectFolder->text() == SelectCaption) {
        EndBrowsing();
        m_controls.cmdSelectFolder->setText(SaveCaption);
        // StepDown still reads the highlight left on the list that EndBrowsing just hid.
        StepDown();
    } else {
        m_controls.cmdSelectFolder->hide();
        EndBrowsing();
        m_controls.cmdSelectFolder->setText(SelectCaption);
        // Save stores the box's current text in the FolderToManage history.
        SaveHistoryList(m_controls.txtFolderToManage, QStringLiteral("FolderToManage"));
    }
    Repaint();
}

void FolderBrowser::FolderList_KeyPress(int key) {
    if (key == Qt::Key_Escape) {
        m_controls.FolderList->hide();
        return;
    }
    // Enter takes the entry the keyboard is on, highlighted or not yet.
    QListWidgetItem* current = m_controls.FolderList->currentItem();
    // Selecting the current entry here lets StepDown, which reads only highlighted entries, take
    // it.
    if (current && m_controls.FolderList->selectedItems().isEmpty())
        current->setSelected(true);
    Guarded([this] { StepDown(); });
}

void FolderBrowser::txtFolderToManage_KeyPress() {
    m_controls.FolderList->hide();
    m_controls.cmdSelectFolder->setText(SaveCaption);
    m_controls.cmdSelectFolder->show();
    Repaint();
}

void FolderBrowser::txtFolderToManage_Click() {
    m_controls.FolderList->hide();
    m_controls.cmdSelectFolder->setText(SaveCaption);
    m_controls.cmdSelectFolder->hide();
    Repaint();
}

void FolderBrowser::StepDown() {
    const QList<QListWidgetItem*> highlighted = m_controls.FolderList->selectedItems();
    if (highlighted.isEmpty() || !ListedFolders)
        return;
    const int place = highlighted.constFirst()->data(Qt::UserRole).toInt();
    const std::shared_ptr<MailFolder> folder = ListedFolders->Item(place);
    // At the top level "" + "" + "Store" gives "Store". One level down, "Store" + "/" + "Inbox"
    // gives "Store/Inbox".
    m_controls.txtFolderToManage->setEditText(m_controls.txtFolderToManage->currentText() +
                                              FolderPathSeparator + folder->Name());
    const std::shared_ptr<FolderCollection> subFolders = folder->Folders();
    // A folder without subfolders ends the walk and switches the button to Save.
    if (subFolders->Count() == 0) {
        EndBrowsing();
        m_controls.cmdSelectFolder->setText(SaveCaption);
        Repaint();
        return;
    }
    ListedFolders = subFolders;
    ListLevel();
    FolderPathSeparator = QStringLiteral("/");
}

void FolderBrowser::ListLevel() {
    QListWidget* list = m_controls.FolderList;
    list->clear();
    // The collection is indexed from 1 to Count inclusive.
    for (int place = 1; place <= ListedFolders->Count(); ++place)
        list->addItem(new FolderEntry(ListedFolders->Item(place)->Name(), place));
    // The keyboard starts on the first entry, highlighting none.
    list->clearSelection();
    if (list->count() > 0)
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    // The list keeps its scroll place through clear(); a new level starts
    // with its first names in sight.
    list->scrollToTop();
}

void FolderBrowser::EndBrowsing() {
    m_controls.FolderList->setEnabled(false);
    m_controls.FolderList->hide();
}

void FolderBrowser::Repaint() {
    // repaint() draws at once, so the change shows before a following modal box or store call
    // blocks the event loop.
    m_controls.window->repaint();
}
