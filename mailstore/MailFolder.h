#pragma once

#include "ItemCollection.h"

#include <QString>
#include <memory>

class FolderCollection;

class MailFolder {
public:
    virtual ~MailFolder() = default;

    virtual QString Name() const = 0;
    virtual std::shared_ptr<FolderCollection> Folders() = 0;
    // Where the folder's messages live, the same however the folder was
    // reached or named; empty when the store cannot tell.
    virtual QString Location() const { return QString(); }
    // What names the folder's messages the same however the folder was
    // reached or named, for a store without local files (an IMAP account,
    // user@host, and mailbox); empty when the store cannot tell.
    virtual QString RemoteName() const { return QString(); }
    // Listed at the first call and kept by this folder object, so that a run's
    // numbering holds while it rewrites messages.
    virtual std::shared_ptr<ItemCollection> Items() = 0;
    // The messages as they stand, listed anew without finishing what a run
    // that crashed left behind: for a look that must change nothing, which
    // may come while another run works on the folder.
    virtual std::shared_ptr<ItemCollection> ItemsAsTheyStand() { return Items(); }
    // The local directory that holds every file of the store this
    // top-level folder stands for; empty for any other folder, and for a
    // store without local files.
    virtual QString StoreRoot() const { return {}; }
    // Why the folder's messages cannot be changed safely as things stand
    // (a part of it not writable, ...); empty when they can.
    virtual QString CannotChangeReason() const { return {}; }
    // A folder that only holds folders (an account's top level, a mailbox
    // the server will not open) has no messages to walk.
    virtual bool HoldsMessages() const { return true; }
    // Trash, junk or a view of all mail: a run over a whole tree passes it
    // by, so that it never takes mail the user threw away, or the same mail
    // twice. Told by the folder's name; a store that marks such folders
    // tells it so.
    virtual bool PassedByInTrees() const;
};
