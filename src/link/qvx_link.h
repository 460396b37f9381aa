#pragma once

#include <QString>
#include <functional>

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

// One exchange: the payload, the whole reply without CR LF, or "#TIMEOUT_ERROR#". A reply counts
// only when its header carries the device's address (QvxReplyIsFrom); any other reply, like
// none, gives "#TIMEOUT_ERROR#", and the next command waits until a late reply of this one
// would have passed. Frames go out and replies are read as Windows-1252.
QString QvxLinkSendCommand(LinkContext& link, const QString& command);
// The same, for callers that know what the answer to `command` looks like (a parameter query
// answers with its own tag): a payload that `belongs` refuses is another command's answer,
// which gives "#TIMEOUT_ERROR#" as above.
using QvxReplyCheck = std::function<bool(const QString& payload)>;
QString QvxLinkSendCommand(LinkContext& link, const QString& command, const QvxReplyCheck& belongs);
// After an answer: waits the pause before the next command and tells whether the line stayed
// quiet. A reply right behind an answer means that the answer was an earlier command's, late,
// and this command's own is the one coming in: it is dropped, and the line settles as after a
// command without an answer. Callers to whom a shifted answer matters (a parameter read) ask.
bool QvxLinkAnswerStoodAlone(LinkContext& link);
// Whether a reply (without its CR LF) comes from the device that `addressPrefix` (":;005")
// addresses: its characters 3 to 5 are the address of the prefix.
bool QvxReplyIsFrom(const QString& replyWithoutCrLf, const QString& addressPrefix);
// The payload rule on a reply already stripped of its CR LF.
QString QvxReplyPayload(const QString& replyWithoutCrLf);

}  // namespace varnex
