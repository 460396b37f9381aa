#pragma once

#include <QString>

#include "link/link_context.h"

namespace varnex {

inline constexpr const char* QvxTimeoutError = "#TIMEOUT_ERROR#";

void QvxLinkOpenPort(LinkContext& link);   // as MbLinkOpenPort
void QvxLinkClosePort(LinkContext& link);  // as MbLinkClosePort

// Prefix ":;" + address text padded to three characters with "0" (leading blanks removed),
// DeviceAddress = its number. Any other length empties the prefix and ends the program at
// once, without a message.
void QvxLinkSetAddress(AppState& state, const QString& addressText);
// Whether QvxLinkSetAddress takes the text: one to three characters after leading blanks.
bool QvxAddressFits(const QString& addressText);

// The QvxFrame of a request (the QVXBusLink layer's one frame form): frame + "&" + check
// characters + CR LF.
QString QvxLinkAppendChecksum(const QString& frame);
// The two or three check characters for a frame that already ends with "&".
QString QvxCheckCode(const QString& frameThroughAmpersand);

// One exchange: the payload, the whole reply without CR LF, or "#TIMEOUT_ERROR#".
QString QvxLinkSendCommand(LinkContext& link, const QString& command);
// The payload rule on a reply already stripped of its CR LF.
QString QvxReplyPayload(const QString& replyWithoutCrLf);

}  // namespace varnex
