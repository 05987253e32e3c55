#pragma once

#include "shell/frmFullActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

// What one action dialog showed when it opened.
struct Offer {
    QString fileName;
    QString sizeText;
    QString subject;
    QString sender;
    QString body;
    QString folderBox;
};

// Answers every action dialog as it opens, in turn, as the user would, and
// records what each one showed. A dialog beyond the script is cancelled, so
// that a run offering too much ends and the recorded offers show it.
class ActionScript : public QObject {
public:
    using Answer = std::function<void(frmFullActions&)>;

    explicit ActionScript(QList<Answer> answers) : m_answers(std::move(answers)) {
        qApp->installEventFilter(this);
    }
    ~ActionScript() override { qApp->removeEventFilter(this); }

    // "default", "selected", "delete", "skip", "cancel": the button pressed.
    static Answer Press(const QString& code) {
        return [code](frmFullActions& dialog) {
            if (code == QLatin1String("cancel"))
                dialog.cmdCancel[1]->click();
            else if (code == QLatin1String("close"))
                dialog.close();
            else
                dialog.cmdAttachmentAction[Action(code)]->click();
        };
    }
    static QList<Answer> Presses(const QStringList& codes) {
        QList<Answer> answers;
        for (const QString& code : codes)
            answers << Press(code);
        return answers;
    }

    QList<Offer> offers;

    QStringList OfferedNames() const {
        QStringList names;
        for (const Offer& offer : offers)
            names << offer.fileName;
        return names;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<frmFullActions*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        offers << Offer{
            dialog->txtAttachmentFilename->text(),   dialog->lblAttachmentSize->text(),
            dialog->txteMailMessageSubject->text(),  dialog->txteMailSender->text(),
            dialog->txtBodyOfMessage->toPlainText(), dialog->txtRandomFileFolder->currentText()};
        const Answer answer = m_next < m_answers.size() ? m_answers[m_next++] : Press("cancel");
        // The dialog answers once its modal wait has begun.
        QMetaObject::invokeMethod(
            dialog, [dialog, answer] { answer(*dialog); }, Qt::QueuedConnection);
        return false;
    }

private:
    static int Action(const QString& code) {
        const QStringList actions{"default", "selected", "delete", "skip"};
        const int index = actions.indexOf(code);
        if (index < 0)
            qFatal("unknown answer %s", qPrintable(code));
        return index;
    }

    QList<Answer> m_answers;
    qsizetype m_next = 0;
};
