#include "parameters/qvx_tags.h"

namespace varnex {

namespace {

// Blanks only: a tab or line end in a reply is part of its value.
QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

}  // namespace

QString QvxExtractTaggedValue(const QString& reply) {
    for (const char* tag : QvxValueTags) {
        const QString t = QString::fromLatin1(tag);
        const qsizetype at = reply.indexOf(t, 0, Qt::CaseSensitive);
        if (at < 0) continue;
        // A bare "off" is its own value.
        if (t == u"off" && reply.size() <= 3) return TrimBlanks(reply.mid(at));
        return TrimBlanks(reply.mid(at + t.size()));
    }
    return {};
}

}  // namespace varnex
