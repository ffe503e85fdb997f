#pragma once

#include "ftp/core/FtpReplies.h"

#include <QByteArray>
#include <QByteArrayView>

// Where the server's current folder is, as far as the session can tell, so that a new login
// can go back there (CWD) and the caller keeps working where it was. The login's folder comes
// from libcurl's PWD right after the login. After each change of folder the new one is taken,
// in this order, from
//   1. the server's reply when it names the folder, as many servers do
//      (250 "/E/Apps" is the current directory.), an absolute path in quotes;
//   2. the CWD's own argument: an absolute path as it stands, a relative one below the folder
//      known so far; but only when it is plain names (".", "..", "\", a leading "~" or a
//      drive such as "C:" may mean something else on some server);
// and otherwise it must be asked for (PWD), which costs a round trip: changed() says so.
// Folders are the server's bytes: as it reported them, or built from names without a trailing
// "/" (but "/" itself).
class ServerFolder {
public:
    // The folder of a PWD reply, 257 "<folder>" with a quote inside doubled; empty when the
    // reply names none (another code, no quotes, no closing quote).
    static QByteArray ofPwdReply(const FtpReply& reply);
    // The folder a reply to CWD names ("250 "/E/Apps" is ..."): an absolute path in quotes,
    // else empty.
    static QByteArray ofCwdReply(const FtpReply& reply);

    // The PWD after the login (or after changed() asked for one); an unknown folder when the
    // reply names none.
    void reported(const FtpReply& pwdReply);
    // The server accepted "CWD <argument>" with `reply`. False when the new folder cannot be
    // told from them: it is unknown until reported() hears of it.
    bool changed(QByteArrayView argument, const FtpReply& reply);
    void forget();

    bool known() const { return !m_path.isEmpty(); }
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
};
