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

const char* QvxValueTagOf(const QString& reply) {
    for (const char* tag : QvxValueTags)
        if (reply.contains(QLatin1StringView(tag), Qt::CaseSensitive)) return tag;
    return nullptr;
}

QString QvxExtractTaggedValue(const QString& reply) {
    const char* tag = QvxValueTagOf(reply);
    if (!tag) return {};
    const QLatin1StringView t(tag);
    const qsizetype at = reply.indexOf(t, 0, Qt::CaseSensitive);
    // A bare "off" is its own value.
    if (t == QLatin1StringView("off") && reply.size() <= 3) return TrimBlanks(reply.mid(at));
    return TrimBlanks(reply.mid(at + t.size()));
}

}  // namespace varnex
