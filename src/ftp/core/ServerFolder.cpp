/*
 * Works out the server's folder by string work alone, with an empty m_path meaning unknown.
 * reported() overwrites it from a PWD reply; changed() takes it from the CWD reply or else appends
 * the argument's names to the old path. After changed() returns false, a relative CWD cannot be
 * resolved until a reply names a folder or an absolute argument sets one.
 */
#include "ftp/core/ServerFolder.h"

#include <QList>

#include <optional>

namespace {

// The text between the first quote and its closing quote, with doubled quotes made single;
// empty when there is no closing quote.
QByteArray quoted(const QByteArray& text)
{
    const qsizetype open = text.indexOf('"');
    if (open < 0)
        return {};
    QByteArray path;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            // The second quote of a pair is skipped, or it would be taken for the closing one:
            // "/a""b" gives /a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
                path += '"';
                ++i;
                continue;
            }
            return path;
        }
        path += text[i];
    }
    return {};
}

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The names of a plain path, empty ones (from "//") left out; nothing when a name may mean
// anything but itself.
std::optional<QList<QByteArrayView>> plainNames(QByteArrayView path)
{
    if (path.contains('\\') || path.startsWith('~'))
        return std::nullopt;
    QList<QByteArrayView> names;
    for (QByteArrayView rest = path; !rest.isEmpty();) {
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView name = slash < 0 ? rest : rest.first(slash);
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash + 1);
        if (name.isEmpty())
            continue;
        // The colon counts only in the first name: "C:/x" and "/C:/x" give nothing, while "E/a:b"
        // gives E and a:b.
        if (name == "." || name == ".." || (names.isEmpty() && name.contains(':')))
            return std::nullopt;
        names.append(name);
    }
    return names;
}

} // namespace

QByteArray ServerFolder::ofPwdReply(const FtpReply& reply)
{
    return reply.code == 257 ? quoted(reply.text) : QByteArray();
}

QByteArray ServerFolder::ofCwdReply(const FtpReply& reply)
{
    if (reply.code / 100 != 2)
        return {};
    const QByteArray path = quoted(reply.text);
    return path.startsWith('/') ? withoutTrailingSlash(path) : QByteArray();
}

void ServerFolder::reported(const FtpReply& pwdReply)
{
    m_path = ofPwdReply(pwdReply);
}

bool ServerFolder::changed(QByteArrayView argument, const FtpReply& reply)
{
    if (const QByteArray named = ofCwdReply(reply); !named.isEmpty()) {
        m_path = named;
        return true;
    }
    const bool absolute = argument.startsWith('/');
    const std::optional<QList<QByteArrayView>> names = plainNames(argument);
    // A relative argument needs a known folder and at least one name; "/" has no names either, but
    // is absolute and ends as "/" below.
    if (!names || (!absolute && (!known() || names->isEmpty()))) {
        m_path.clear();
        return false;
    }
    QByteArray path = absolute ? QByteArray() : withoutTrailingSlash(m_path);
    // The loop puts "/" before each name, so the root starts out empty: "/" and "E" make "/E", not
    // "//E".
    if (path == "/")
        path.clear();
    for (QByteArrayView name : *names)
        path += '/' + name.toByteArray();
    m_path = path.isEmpty() ? QByteArrayLiteral("/") : path;
    return true;
}

void ServerFolder::forget()
{
    m_path.clear();
}
