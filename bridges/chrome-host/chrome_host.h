// QLChromeNativeMsg: the native-messaging host of the product's Chrome
// extension, a relay between Chrome and the main application.
//
// Chrome starts the host with the caller's origin as argument 1 and talks to
// it over standard input and output, each message framed as
//
//   offset 0, 4 bytes: payload length, unsigned 32-bit, native byte order
//   offset 4, length bytes: the payload, UTF-8 JSON text
//
// Chrome -> application: every payload read from standard input is scrambled
// whole with the Chrome key and posted as the distributed notification
// kChromeMessageName with the user info {"message": scrambled}. The JSON is
// neither parsed nor checked.
// Application -> Chrome: every notification kApplicationMessageName whose
// user info holds the text "message" is descrambled and written to standard
// output as the frame of the compact JSON object {"data": text}.
//
// Threads: a reader thread alone reads standard input and posts; the main
// thread alone receives notifications and writes standard output, so frames
// never interleave. When standard input ends, the host ends with status 0.
#ifndef BRIDGES_CHROME_HOST_CHROME_HOST_H_
#define BRIDGES_CHROME_HOST_CHROME_HOST_H_

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/notification_center.h"

namespace bridges::chrome {

inline constexpr std::string_view kExtensionId = "hbmcjpaenldkgfoibhmpcjekanfldgoc";
inline constexpr std::string_view kOriginScheme = "chrome-extension://";
// Observed: the main application's messages for Chrome.
inline constexpr std::string_view kApplicationMessageName =
    "com.tolvane.quillora-chrome-message-EBBA3D61-2BFD-42AA-9BC3-40CA79182EAE";
// Posted: Chrome's messages for the main application.
inline constexpr std::string_view kChromeMessageName =
    "com.tolvane.quillora-chrome-message-3BD5F098-0160-411E-AF2C-3C5BEFA94858";
inline constexpr std::string_view kMessageKey = "message";
inline constexpr std::string_view kDataMember = "data";
inline constexpr std::string_view kSerializationError =
    "Error: Failed to serialize message to JSON.\n";

// A payload is read in pieces of at most this size as it arrives, so memory
// grows with the bytes received, never with the length a peer announces.
inline constexpr std::size_t kReadChunkBytes = 64 * 1024;

// True when argument 1 is exactly "chrome-extension://" + kExtensionId + "/".
bool isAcceptedOrigin(int argc, const char* const* argv);

// Reads framed messages from `inFd` and posts each through `center`, until
// the input ends or `quitFd` becomes readable. A frame of length 0 and a
// payload that is not valid UTF-8 are skipped; a frame cut short by the end
// of the input is dropped.
void readChromeMessages(int inFd, int quitFd, platform::NotificationPoster& center);

enum class WriteOutcome {
  kWritten,
  kNotSerialized,  // the error line went to standard error, no frame
  kOutputClosed,   // the reader of `outFd` is gone (EPIPE) or writing failed
};

// Serializes `dictionary` as compact JSON ("/" unescaped, non-ASCII as raw
// UTF-8) and writes its frame to `outFd`: the 4 length bytes, then the JSON.
WriteOutcome writeChromeMessage(int outFd, const nlohmann::json& dictionary);

// The observer of kApplicationMessageName: writes {"data": descrambled text}
// when the user info holds the text "message"; ignores the notification
// otherwise (kWritten).
WriteOutcome onApplicationMessage(const platform::Notification& notification, int outFd);

// The program: start-up checks, observer, reader thread and run loop. Returns
// the exit status.
int runHost(int argc, const char* const* argv);

}  // namespace bridges::chrome

#endif  // BRIDGES_CHROME_HOST_CHROME_HOST_H_
