#pragma once

#include "MessageBytes.h"

#include <QByteArray>
#include <vector>

// One change of a message file: the bytes [begin, end) give way to insert.
struct ByteEdit {
    qint64 begin;
    qint64 end;
    QByteArray insert;
};

// A changed message as the file it came from with a few stretches replaced,
// so that every byte outside them is copied as it stands: a header the
// parser ignores, an mbox "From " line, a kept part's line ends.
class MessageEdits {
public:
    void Add(ByteEdit edit) { m_edits.push_back(std::move(edit)); }
    // Puts the edits in file order; false when two of them overlap.
    bool Settle();
    // How many bytes the edits at or after `from` add (negative: remove).
    qint64 GrowthFrom(qint64 from) const;
    // Writes the edited file to fd; throws MailStoreError on a read or
    // write error.
    void WriteTo(const MessageBytes& bytes, int fd) const;
    // Whether the file at fd holds exactly the edited bytes, read back from
    // the disk's own copy of them.
    bool WrittenTo(const MessageBytes& bytes, int fd) const;

private:
    // Feeds the edited file to sink in large pieces, in order, until sink
    // says no; returns whether every piece was taken.
    template <typename Sink> bool ForEachPiece(const MessageBytes& bytes, Sink&& sink) const;

    std::vector<ByteEdit> m_edits;
};
