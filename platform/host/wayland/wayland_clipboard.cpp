// The clipboard and the primary selection.  What we offer stays with us
// and is written to each client that pastes it (wayland_transfer.cpp); what
// others offer is read on demand through a pipe, a bounded amount within a
// bounded time, so an owner that sends too much or never finishes cannot
// hold the window up.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/wayland/wayland_driver.h"
#include "platform/text/utf8.h"

namespace host::wayland {

namespace {
constexpr std::size_t kMostTypes = 32;        // types of an offer looked at
constexpr std::size_t kLongestType = 255;     // a MIME type longer is not one
constexpr int kIdleMs = 1000;                 // how long an owner may go without writing
constexpr int kPasteMs = 5000;                // and how long it may take in all
constexpr unsigned long kTransferMs = 30000;  // how long a paste of ours may take a reader
constexpr std::size_t kMostTransfers = 16;    // pastes of ours written at once

// Our types, in the order we prefer them when pasting.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};
constexpr std::size_t kOfferedTypes = 4;  // the first four are UTF-8, which is what we hand out

const wl_data_offer_listener kOfferListener = {
    [](void*, wl_data_offer* offer, const char* type) { Instance().OnOfferType(offer, type); },
    [](void*, wl_data_offer*, std::uint32_t) {},
    [](void*, wl_data_offer*, std::uint32_t) {},
};

const zwp_primary_selection_offer_v1_listener kPrimaryOfferListener = {
    [](void*, zwp_primary_selection_offer_v1* offer, const char* type) { Instance().OnOfferType(offer, type); },
};

const wl_data_device_listener kDataDeviceListener = {
    [](void*, wl_data_device*, wl_data_offer* offer) { Instance().OnDataOffer(offer, false); },
    [](void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
        Instance().OnDragEnter(offer);
    },
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, wl_data_offer* offer) { Instance().OnSelection(offer, false); },
};

const zwp_primary_selection_device_v1_listener kPrimaryDeviceListener = {
    [](void*, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        Instance().OnDataOffer(offer, true);
    },
    [](void*, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        Instance().OnSelection(offer, true);
    },
};

const wl_data_source_listener kSourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void*, wl_data_source* source, const char* type, int fd) { Instance().OnSourceSend(source, type, fd); },
    [](void*, wl_data_source* source) { Instance().OnSourceCancelled(source, false); },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, std::uint32_t) {},
};

const zwp_primary_selection_source_v1_listener kPrimarySourceListener = {
    [](void*, zwp_primary_selection_source_v1* source, const char* type, int fd) {
        Instance().OnSourceSend(source, type, fd);
    },
    [](void*, zwp_primary_selection_source_v1* source) { Instance().OnSourceCancelled(source, true); },
};

std::string Utf8FromLatin1(const std::string& latin1) {
    std::string text;
    for (unsigned char c : latin1) text::EncodeChar(text, c);
    return text;
}
}  // namespace

void WaylandDriver::StartDataDevice() {
    dataDevice = wl_data_device_manager_get_data_device(dataDeviceManager, seat);
    wl_data_device_add_listener(dataDevice, &kDataDeviceListener, this);
    if (primaryManager) {
        primaryDevice = zwp_primary_selection_device_manager_v1_get_device(primaryManager, seat);
        zwp_primary_selection_device_v1_add_listener(primaryDevice, &kPrimaryDeviceListener, this);
    }
}

void WaylandDriver::ForgetOffer(Offer& offer, bool primary) {
    if (offer.offer) {
        if (primary) zwp_primary_selection_offer_v1_destroy(static_cast<zwp_primary_selection_offer_v1*>(offer.offer));
        else wl_data_offer_destroy(static_cast<wl_data_offer*>(offer.offer));
    }
    offer = Offer{};
}

void WaylandDriver::DropSource(OwnSelection& selection, bool primary) {
    if (selection.source) {
        if (primary)
            zwp_primary_selection_source_v1_destroy(static_cast<zwp_primary_selection_source_v1*>(selection.source));
        else wl_data_source_destroy(static_cast<wl_data_source*>(selection.source));
    }
    selection = OwnSelection{};
}

void WaylandDriver::OnDataOffer(void* offer, bool primary) {
    // Described by the types that follow, then named by a selection (or a drag).
    ForgetOffer(dataOffers[primary], primary);
    dataOffers[primary].offer = offer;
    if (primary)
        zwp_primary_selection_offer_v1_add_listener(static_cast<zwp_primary_selection_offer_v1*>(offer),
                                                    &kPrimaryOfferListener, this);
    else wl_data_offer_add_listener(static_cast<wl_data_offer*>(offer), &kOfferListener, this);
}

void WaylandDriver::OnOfferType(void* offer, const char* type) {
    for (Offer* each : {&dataOffers[0], &dataOffers[1], &selections[0], &selections[1]}) {
        if (each->offer != offer) continue;
        if (each->types.size() < kMostTypes && std::strlen(type) <= kLongestType) each->types.emplace_back(type);
        return;
    }
}

void WaylandDriver::OnSelection(void* offer, bool primary) {
    ForgetOffer(selections[primary], primary);
    if (offer && offer == dataOffers[primary].offer) {
        selections[primary] = std::move(dataOffers[primary]);
        dataOffers[primary] = Offer{};
    }
}

void WaylandDriver::OnDragEnter(wl_data_offer* offer) {
    // Nothing is dropped on us: the offer is refused and let go.
    if (offer && offer == dataOffers[0].offer) dataOffers[0] = Offer{};
    if (dragOffer) wl_data_offer_destroy(dragOffer);
    dragOffer = offer;
    if (offer) wl_data_offer_accept(offer, 0, nullptr);
}

void WaylandDriver::SetClipboardText(const std::string& text, bool primary) {
    if (!display) return;
    OwnSelection& selection = own[primary];
    DropSource(selection, primary);
    selection.text = text;
    if (primary) {
        if (!primaryDevice) return;
        auto* source = zwp_primary_selection_device_manager_v1_create_source(primaryManager);
        zwp_primary_selection_source_v1_add_listener(source, &kPrimarySourceListener, this);
        for (std::size_t i = 0; i < kOfferedTypes; ++i) zwp_primary_selection_source_v1_offer(source, kTextTypes[i]);
        zwp_primary_selection_device_v1_set_selection(primaryDevice, source, inputSerial);
        selection.source = source;
    } else {
        if (!dataDevice) return;
        wl_data_source* source = wl_data_device_manager_create_data_source(dataDeviceManager);
        wl_data_source_add_listener(source, &kSourceListener, this);
        for (std::size_t i = 0; i < kOfferedTypes; ++i) wl_data_source_offer(source, kTextTypes[i]);
        wl_data_device_set_selection(dataDevice, source, inputSerial);
        selection.source = source;
    }
    Flush();
}

void WaylandDriver::OnSourceSend(void* source, const char*, int fd) {
    const int primary = source == own[1].source ? 1 : 0;
    if (source != own[primary].source || transfers.size() >= kMostTransfers) {
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    transfers.push_back(
        Transfer{fd, std::make_shared<const std::string>(own[primary].text), 0, ClockMs() + kTransferMs});
}

void WaylandDriver::OnSourceCancelled(void* source, bool primary) {
    // Another client took the selection.
    if (source == own[primary].source) DropSource(own[primary], primary);
    else if (primary) zwp_primary_selection_source_v1_destroy(static_cast<zwp_primary_selection_source_v1*>(source));
    else wl_data_source_destroy(static_cast<wl_data_source*>(source));
}

Paste WaylandDriver::ReadClipboard(bool primary) {
    if (!display) return {};
    const OwnSelection& selection = own[primary];
    // Ours, or kept by ourselves where the compositor has no such selection.
    if (selection.source || !(primary ? static_cast<void*>(primaryDevice) : static_cast<void*>(dataDevice)))
        return Paste{selection.text};
    // The compositor tells us of the selection while we have the focus: what
    // came last is what it is.
    if (wl_display_dispatch_pending(display) < 0) LostConnection();
    if (own[primary].source) return Paste{own[primary].text};
    if (!selections[primary].offer) return {};
    return Receive(selections[primary], primary);
}

Paste WaylandDriver::Receive(const Offer& offer, bool primary) {
    const char* type = nullptr;
    for (const char* wanted : kTextTypes) {
        for (const std::string& offered : offer.types)
            if (offered == wanted) type = wanted;
        if (type) break;
    }
    if (!type) return {};
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    if (primary)
        zwp_primary_selection_offer_v1_receive(static_cast<zwp_primary_selection_offer_v1*>(offer.offer), type,
                                               ends[1]);
    else wl_data_offer_receive(static_cast<wl_data_offer*>(offer.offer), type, ends[1]);
    close(ends[1]);
    Flush();
    Paste paste;
    std::string& text = paste.text;
    bool whole = false;
    // The whole paste's bound is on the platform's clock; an owner's silence
    // is poll's own time.
    const unsigned long giveUp = ClockMs() + kPasteMs;
    for (;;) {
        const long left = long(giveUp - ClockMs());
        if (left <= 0) break;
        pollfd fd{ends[0], POLLIN, 0};
        const int ready = poll(&fd, 1, int(std::min<long>(left, kIdleMs)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // the owner went quiet
        char chunk[65536];
        const ssize_t got = read(ends[0], chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        // Closing our end tells the owner, whose writes then fail.
        if (text.size() + std::size_t(got) > kLargestPaste) {
            paste.fault = Paste::TooLarge;
            break;
        }
        text.append(chunk, std::size_t(got));
    }
    close(ends[0]);
    // Text cut short is not what was copied: nothing is pasted then.
    if (!whole) {
        text.clear();
        if (paste.fault == Paste::None) paste.fault = Paste::CutShort;
        return paste;
    }
    if (std::string_view(type) == "STRING") text = Utf8FromLatin1(text);
    return paste;
}

}  // namespace host::wayland
