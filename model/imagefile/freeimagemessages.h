#pragma once
// FreeImage's messages.
//
// FreeImage has one message handler for the whole process, and its readers
// report through it what went wrong while they read a file: a JPEG that ends
// early, a TIFF strip that could not be read, a damaged header. Such a read
// often still hands back a picture, padded with whatever its buffers held.
// A read must therefore learn of its own messages while other threads read
// other files: the program's handler gives each message to the collector of
// the thread that caused it, and to the handler that shows messages.

#include <FreeImage.h>

#include <string>
#include <vector>

// The handler that shows FreeImage's messages (the console); null shows
// none. Set it here, not with FreeImage_SetOutputMessage: every read
// installs the program's own handler, which passes each message on to it.
void SetFreeImageMessageHandler(FreeImage_OutputMessageFunction handler);

// Passes a message to the showing handler only: for the warnings of the
// libraries below FreeImage that the program routes there itself, which say
// nothing about the picture.
void ShowFreeImageMessage(FREE_IMAGE_FORMAT format, const char *message);

// Whether a message given during a read leaves the picture whole: the
// warnings of libjpeg about markers and parameters it reads past.
bool IsHarmlessFreeImageMessage(const char *message);

// Collects the messages FreeImage gives on this thread while it lives; one
// scope per read. Scopes nest: an inner one collects alone.
class CFreeImageMessages
{
public:
    CFreeImageMessages();
    ~CFreeImageMessages();
    CFreeImageMessages(const CFreeImageMessages &) = delete;
    CFreeImageMessages &operator=(const CFreeImageMessages &) = delete;

    // Whether a message said the picture is damaged or incomplete.
    bool Failed() const { return m_bFailed; }
    const std::vector<std::string> &Messages() const { return m_vecMessages; }

    // Called by the program's handler for a message given on this thread.
    void Add(const char *message);

private:
    CFreeImageMessages *m_pOuter;
    std::vector<std::string> m_vecMessages;
    bool m_bFailed = false;
};
