/*
 * Owns and reads the X CLIPBOARD selection through one shared ClipState, whose display stays null,
 * and whose puts and reads fail, until attach_x11_clipboard has succeeded. As owner it gets X
 * events from event_filter or from wait_event; both pass them to handle_event, which answers
 * requests through serve and write_answer and continues large answers through next_piece. As
 * reader it goes from x11_clipboard_read to read_foreign, which picks a target the owner lists and
 * fetches it with convert_selection. The lock is held through the waits, so a call from another
 * thread can block until a wait ends.
 */
#include "x11_clipboard.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>

namespace kestova::ui::internal {

namespace {

// How long an owner may take to answer, and then each piece of an incremental transfer.
constexpr uint64_t kAnswerWaitMs = 2000;
// How long the clipboard manager may take to copy the content at exit.
constexpr uint64_t kHandOverWaitMs = 3000;
// An incremental transfer to a requestor that stopped fetching is dropped after this.
constexpr uint64_t kTransferIdleMs = 5000;
// The most bytes read from another owner.
constexpr size_t kReadLimit = size_t{256} << 20;
// What a size query read serves the copy that follows it this long, so the two cost one
// transfer; the owner's target list is reused as long.
constexpr uint64_t kReuseMs = 1500;

// Indexes both kAtomNames and ClipState::atoms, so a new entry goes before kAtomCount and its name
// goes at the same position in the table below.
enum AtomIndex { kClipboard, kTargets, kTimestamp, kIncr, kManager, kSaveTargets, kUtf8, kPropRead, kPropTime, kPropSave,
                 kAtomCount };
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "TIMESTAMP", "INCR", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "UTF8_STRING",
    "KSTV_CLIPBOARD_READ", "KSTV_CLIPBOARD_TIME", "KSTV_CLIPBOARD_SAVE"};

// An answer too large for one request, handed out a piece each time the requestor deletes the
// property.
struct Outgoing {
    ::Window requestor = 0;
    // Together with the requestor this identifies a transfer: next_piece looks it up by both,
    // since one window may fetch several properties at once.
    Atom property = None;
    // The type of the real data, kept because the property first carries the INCR type and the
    // pieces that follow need this one.
    Atom type = None;
    // The transfer holds its own bytes, so taking new content or losing the selection midway does
    // not cut it short.
    std::vector<uint8_t> data;
    size_t offset = 0;
    // Time of the last piece written, or of the start; drop_idle_transfers measures idleness from
    // it.
    uint64_t touched = 0;
};

// Pairs the atom, by which a request is matched, with the name that answer_target needs, which
// saves asking the server for the name on each request.
struct Offered {
    Atom atom;
    std::string name;
};

// The outcome of one size query. Failures are kept too, so the copy after a query that timed out
// reports the failure at once instead of waiting again.
struct Reused {
    std::string format;
    ::Window owner = 0;
    uint64_t at = 0;
    kstv_result result = KSTV_ERR_NOT_FOUND;
    std::vector<uint8_t> bytes;
};

struct ClipState {
    std::recursive_mutex lock;
    Display* display = nullptr;
    ::Window window = 0;
    std::array<Atom, kAtomCount> atoms{};
    // Derived from the server's maximum in attach_x11_clipboard: with 65535 four-byte units it is
    // 262140 - 1024 = 261116 bytes. Answers up to this size go out whole, larger ones
    // incrementally.
    size_t piece = 0;  // the largest property written in one request
    bool owned = false;
    // CurrentTime here means the server gave no timestamp in time; serve then accepts requests
    // whatever time they name.
    Time owned_at = CurrentTime;
    ClipboardContent content;
    // Built from the content in x11_clipboard_put and cleared with it in forget_content, so the
    // two must change together.
    std::vector<Offered> offered;
    std::vector<Outgoing> outgoing;
    std::optional<Reused> reused;
    ::Window targets_owner = 0;
    uint64_t targets_at = 0;
    // Holds nullopt when the owner was asked but gave no usable list; that outcome is reused as
    // well, so such an owner is not asked again for each read.
    std::optional<std::vector<std::string>> owner_targets;
};

// Allocated once and not freed, so the state is still there for calls made while the program
// exits.
ClipState& clip_state() {
    static ClipState* s = new ClipState();
    return *s;
}

uint64_t clip_now_ms() { return SDL_GetTicks64(); }

// PropertyNotify events from other programs' windows matter just while a transfer to that window
// is open.
bool is_transfer_window(const ClipState& s, ::Window w) {
    return std::any_of(s.outgoing.begin(), s.outgoing.end(), [&](const Outgoing& o) { return o.requestor == w; });
}

// Predicate for XCheckIfEvent, also called directly by event_filter. The xany.window field lines
// up with the owner in a SelectionRequest and with the requestor in a SelectionNotify, so one
// comparison covers both as well as property changes on the clipboard's window.
Bool is_ours(Display*, XEvent* e, XPointer arg) {
    const ClipState& s = *reinterpret_cast<const ClipState*>(arg);
    if (e->xany.window == s.window) return True;
    return e->type == PropertyNotify && is_transfer_window(s, e->xproperty.window) ? True : False;
}

// A property of None tells the requestor that the request was refused. The request's own
// selection, target and time are copied back so that the requestor can match the reply.
void send_notify(ClipState& s, const XSelectionRequestEvent& req, Atom property) {
    XEvent r{};
    r.xselection.type = SelectionNotify;
    r.xselection.display = s.display;
    r.xselection.requestor = req.requestor;
    r.xselection.selection = req.selection;
    r.xselection.target = req.target;
    r.xselection.property = property;
    r.xselection.time = req.time;
    XSendEvent(s.display, req.requestor, False, NoEventMask, &r);
}

// Call after the transfer has been removed from the list: the window stays watched as long as
// another transfer to it remains.
void stop_watching(ClipState& s, ::Window w) {
    if (!is_transfer_window(s, w)) XSelectInput(s.display, w, NoEventMask);
}

// Runs when a new request is served, not on a timer, so a stalled transfer may stay in memory past
// the limit until the next request.
void drop_idle_transfers(ClipState& s) {
    const uint64_t t = clip_now_ms();
    std::vector<::Window> left;
    std::erase_if(s.outgoing, [&](const Outgoing& o) {
        if (t - o.touched <= kTransferIdleMs) return false;
        left.push_back(o.requestor);
        return true;
    });
    // Done after the erase, since stop_watching looks at what is left in the list. A window listed
    // twice is harmless.
    for (const ::Window w : left) stop_watching(s, w);
}

// Writes the answer to the requestor's property, whole or as an incremental transfer.
bool write_answer(ClipState& s, const XSelectionRequestEvent& req, Atom property) {
    const Atom target = req.target;
    if (target == s.atoms[kTargets]) {
        // Xlib takes 32-bit property data as an array of long, even where long is 64 bits wide, so
        // the atoms are widened rather than passed as they are.
        std::vector<long> list = {static_cast<long>(s.atoms[kTargets]), static_cast<long>(s.atoms[kTimestamp])};
        for (const Offered& o : s.offered) list.push_back(static_cast<long>(o.atom));
        XChangeProperty(s.display, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        return true;
    }
    if (target == s.atoms[kTimestamp]) {
        const long t = static_cast<long>(s.owned_at);
        XChangeProperty(s.display, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        return true;
    }
    const auto offered = std::find_if(s.offered.begin(), s.offered.end(), [&](const Offered& o) { return o.atom == target; });
    if (offered == s.offered.end()) return false;
    std::optional<TargetAnswer> answer = answer_target(s.content, offered->name);
    if (!answer) return false;
    const Atom type = XInternAtom(s.display, answer->type.c_str(), False);
    if (answer->bytes.size() <= s.piece) {
        XChangeProperty(s.display, req.requestor, property, type, 8, PropModeReplace, answer->bytes.data(),
                        static_cast<int>(answer->bytes.size()));
        return true;
    }
    // A repeated request for the same property replaces the older transfer; otherwise next_piece
    // would find the old one first and send its bytes.
    std::erase_if(s.outgoing, [&](const Outgoing& o) { return o.requestor == req.requestor && o.property == property; });
    // Selected before the INCR mark is written, so that the requestor's deletion of the mark,
    // which asks for the first piece, cannot be missed.
    XSelectInput(s.display, req.requestor, PropertyChangeMask);
    const long size = static_cast<long>(answer->bytes.size());
    XChangeProperty(s.display, req.requestor, property, s.atoms[kIncr], 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    s.outgoing.push_back({req.requestor, property, type, std::move(answer->bytes), 0, clip_now_ms()});
    return true;
}

void serve(ClipState& s, const XSelectionRequestEvent& req) {
    drop_idle_transfers(s);
    // Obsolete requestors name no property: the target serves as one.
    const Atom property = req.property == None ? req.target : req.property;
    // Requests dated before this program took the selection are refused, because they were meant
    // for the previous owner. CurrentTime on either side skips that check.
    const bool current = s.owned && req.selection == s.atoms[kClipboard] &&
                         (req.time == CurrentTime || s.owned_at == CurrentTime || req.time >= s.owned_at);
    // The answer is written while the argument is evaluated, so the property is in place before
    // the requestor is told to read it.
    send_notify(s, req, current && write_answer(s, req, property) ? property : None);
    XFlush(s.display);
}

// The requestor deleted the property: the next piece, or the empty one that ends the transfer.
void next_piece(ClipState& s, const XPropertyEvent& e) {
    const auto it = std::find_if(s.outgoing.begin(), s.outgoing.end(), [&](const Outgoing& o) {
        return o.requestor == e.window && o.property == e.atom;
    });
    if (it == s.outgoing.end()) return;
    // With 600000 bytes and a piece of 261116, successive deletions yield 261116, 261116, 77768
    // and then 0 bytes; the empty write ends the transfer. Data that fills its last piece exactly
    // gets the empty write too.
    const size_t n = std::min(s.piece, it->data.size() - it->offset);
    XChangeProperty(s.display, it->requestor, it->property, it->type, 8, PropModeReplace, it->data.data() + it->offset,
                    static_cast<int>(n));
    it->offset += n;
    it->touched = clip_now_ms();
    if (n == 0) {
        // Copied out first because the erase invalidates the iterator.
        const ::Window w = it->requestor;
        s.outgoing.erase(it);
        stop_watching(s, w);
    }
    XFlush(s.display);
}

// Leaves the outgoing transfers alone, since they carry their own data and their requestors may
// still be fetching.
void forget_content(ClipState& s) {
    s.owned = false;
    s.content = {};
    s.offered.clear();
}

void handle_event(ClipState& s, const XEvent& e) {
    switch (e.type) {
    case SelectionRequest:
        if (e.xselectionrequest.owner == s.window) serve(s, e.xselectionrequest);
        break;
    case SelectionClear:
        if (e.xselectionclear.window == s.window && e.xselectionclear.selection == s.atoms[kClipboard]) forget_content(s);
        break;
    case PropertyNotify:
        // Changes to the clipboard's own window belong to the reading side, which picks them out
        // in wait_event; here they are dropped.
        if (e.xproperty.window != s.window && e.xproperty.state == PropertyDelete) next_piece(s, e.xproperty);
        break;
    default: break;
    }
}

// Waits for the event `wanted` picks among those for the clipboard's window, serving requests
// meanwhile; false when the time runs out.
template <class Wanted>
bool wait_event(ClipState& s, uint64_t timeout_ms, XEvent& out, Wanted wanted) {
    const uint64_t end = clip_now_ms() + timeout_ms;
    for (;;) {
        XEvent e;
        // The queue is emptied before the clock is checked, so a timeout of 0 still serves what
        // has already arrived. Events ahead of the wanted one are handled in order, and the wanted
        // one goes to the caller without passing through handle_event.
        while (XCheckIfEvent(s.display, &e, is_ours, reinterpret_cast<XPointer>(&s))) {
            if (wanted(e)) {
                out = e;
                return true;
            }
            handle_event(s, e);
        }
        const uint64_t t = clip_now_ms();
        if (t >= end) return false;
        // Sleeps at most 100 ms at a time, so Xlib's queue is looked at again even when the socket
        // itself stays quiet, as when another reader has already pulled the event in.
        pollfd p{ConnectionNumber(s.display), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<uint64_t>(end - t, 100)));
    }
}

// A server timestamp for taking the selection: the time of an empty append to a property.
Time server_time(ClipState& s) {
    // Appending nothing changes no data but still raises a PropertyNotify with the server's time.
    // It arrives because attach_x11_clipboard selected PropertyChangeMask on this window.
    XChangeProperty(s.display, s.window, s.atoms[kPropTime], XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(s.display);
    XEvent e;
    const bool got = wait_event(s, 500, e, [&](const XEvent& ev) {
        return ev.type == PropertyNotify && ev.xproperty.window == s.window && ev.xproperty.atom == s.atoms[kPropTime];
    });
    return got ? e.xproperty.time : CurrentTime;
}

struct ClipProperty {
    Atom type = None;
    int format = 0;
    std::vector<uint8_t> bytes;  // 8- and 16-bit data as sent
    std::vector<unsigned long> values;  // 32-bit data, as Xlib hands it (one long each)
};

// In read_foreign, refused moves on to the next target, while timeout and too_large end the read
// with a failure.
enum class Got { ok, refused, timeout, too_large };

// Reads the clipboard window's property, deleting it; Got::too_large beyond `room` bytes.
Got read_property(ClipState& s, Atom property, size_t room, ClipProperty& out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for zero bytes, so `after` comes back as the full size and the limit is checked before
    // any data is transferred.
    if (XGetWindowProperty(s.display, s.window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return Got::refused;
    if (data != nullptr) XFree(data);
    if (after > room) {
        XDeleteProperty(s.display, s.window, property);
        return Got::too_large;
    }
    data = nullptr;
    // The length is in four-byte units, rounded up: 10 bytes ask for 3 units. The server deletes
    // the property only when nothing is left unread, so a length that fell short would leave it in
    // place and stall an incremental transfer.
    if (XGetWindowProperty(s.display, s.window, property, 0, static_cast<long>((after + 3) / 4), True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success)
        return Got::refused;
    out.type = type;
    out.format = format;
    if (data != nullptr) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            out.values.assign(longs, longs + count);
        } else {
            const size_t n = format == 16 ? count * 2 : count;
            out.bytes.insert(out.bytes.end(), data, data + n);
        }
        XFree(data);
    }
    return Got::ok;
}

// Asks the owner for `target` and reads the answer, incremental transfers included.
Got convert_selection(ClipState& s, Atom target, ClipProperty& out) {
    const Atom property = s.atoms[kPropRead];
    // Clears any leftover value from an earlier read, so that what is read next comes from this
    // request.
    XDeleteProperty(s.display, s.window, property);
    XConvertSelection(s.display, s.atoms[kClipboard], target, property, s.window, CurrentTime);
    XFlush(s.display);
    XEvent e;
    if (!wait_event(s, kAnswerWaitMs, e, [&](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.selection == s.atoms[kClipboard];
        }))
        return Got::timeout;
    if (e.xselection.property == None) return Got::refused;
    // Reading the INCR mark also deletes it, and that deletion is what tells the owner to send the
    // first piece. The change event of the mark itself normally precedes the SelectionNotify and
    // has been dropped by the first wait.
    ClipProperty first;
    const Got got = read_property(s, e.xselection.property, kReadLimit, first);
    if (got != Got::ok || first.type != s.atoms[kIncr]) {
        out = std::move(first);
        return got;
    }
    // Incremental: each piece arrives as a new value of the property, an empty one ends it.
    out = ClipProperty{};
    for (;;) {
        if (!wait_event(s, kAnswerWaitMs, e, [&](const XEvent& ev) {
                return ev.type == PropertyNotify && ev.xproperty.window == s.window && ev.xproperty.atom == property &&
                       ev.xproperty.state == PropertyNewValue;
            }))
            return Got::timeout;
        ClipProperty piece;
        // The room shrinks with what has been gathered. It cannot go below zero, because the loop
        // ends as soon as the total reaches kReadLimit.
        const Got g = read_property(s, property, kReadLimit - out.bytes.size(), piece);
        if (g != Got::ok) return g;
        if (piece.bytes.empty() && piece.values.empty()) return Got::ok;
        out.type = piece.type;
        out.format = piece.format;
        out.bytes.insert(out.bytes.end(), piece.bytes.begin(), piece.bytes.end());
        // Each 32-bit value becomes four bytes, lowest first: 0x11223344 is appended as 44 33 22
        // 11. The upper half of a 64-bit long is ignored.
        for (const unsigned long v : piece.values)
            for (int i = 0; i < 4; ++i) out.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        if (out.bytes.size() >= kReadLimit) return Got::too_large;
    }
}

// The owner's targets by name; nullopt when it did not list them (then each is simply tried),
// Got::timeout when it did not answer.
Got owner_targets(ClipState& s, ::Window owner, std::optional<std::vector<std::string>>& out) {
    // A stored owner of 0 matches no real window, which is how x11_clipboard_put voids the cache.
    if (s.targets_owner == owner && clip_now_ms() - s.targets_at < kReuseMs) {
        out = s.owner_targets;
        return Got::ok;
    }
    ClipProperty p;
    const Got got = convert_selection(s, s.atoms[kTargets], p);
    // Returns before the cache is written, so an owner that was merely slow is asked again next
    // time.
    if (got == Got::timeout) return got;
    out.reset();
    if (got == Got::ok && p.format == 32 && !p.values.empty()) {
        std::vector<Atom> atoms(p.values.begin(), p.values.end());
        std::vector<char*> names(atoms.size(), nullptr);
        if (XGetAtomNames(s.display, atoms.data(), static_cast<int>(atoms.size()), names.data())) {
            out.emplace();
            for (char* n : names) {
                if (n == nullptr) continue;
                out->emplace_back(n);
                XFree(n);
            }
        }
    }
    s.targets_owner = owner;
    s.targets_at = clip_now_ms();
    s.owner_targets = out;
    return Got::ok;
}

// Tries the targets for the format in the order targets_for_format gives and returns the first
// that incoming_item accepts. A refused or unusable answer moves on to the next, and running out
// of targets gives KSTV_ERR_NOT_FOUND.
kstv_result read_foreign(ClipState& s, ::Window owner, const std::string& format, std::vector<uint8_t>& out) {
    std::optional<std::vector<std::string>> offered;
    if (owner_targets(s, owner, offered) == Got::timeout) return KSTV_ERR_FAILURE;
    for (const std::string& target : targets_for_format(format)) {
        if (offered && std::find(offered->begin(), offered->end(), target) == offered->end()) continue;
        ClipProperty p;
        const Got got = convert_selection(s, XInternAtom(s.display, target.c_str(), False), p);
        if (got == Got::timeout || got == Got::too_large) return KSTV_ERR_FAILURE;
        if (got != Got::ok) continue;
        if (p.format == 32)
            for (const unsigned long v : p.values)
                for (int i = 0; i < 4; ++i) p.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        auto item = incoming_item(format, target, std::move(p.bytes));
        if (!item) continue;
        out = std::move(*item);
        return KSTV_OK;
    }
    return KSTV_ERR_NOT_FOUND;
}

// Empty text counts as absent, whereas an item with no bytes is returned as found. If two items
// share a format, the first wins.
kstv_result read_own(const ClipState& s, const std::string& format, std::vector<uint8_t>& out) {
    if (format == KSTV_UI_CLIPBOARD_TEXT) {
        if (!s.content.text || s.content.text->empty()) return KSTV_ERR_NOT_FOUND;
        out.assign(s.content.text->begin(), s.content.text->end());
        return KSTV_OK;
    }
    for (const ClipboardItem& item : s.content.items) {
        if (item.format != format) continue;
        out = item.bytes;
        return KSTV_OK;
    }
    return KSTV_ERR_NOT_FOUND;
}

// SDL hands every X event to the program as a window-system event: those for the clipboard's
// window and transfers are served here, and none of them goes on to the toolkit's loops.
int event_filter(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return 0;
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    XEvent e = msg->msg.x11.event;
    // The display is null until the clipboard is attached; before that the event is just dropped.
    if (s.display != nullptr && is_ours(s.display, &e, reinterpret_cast<XPointer>(&s))) handle_event(s, e);
    return 0;
}

}  // namespace

void install_clipboard_event_filter() { SDL_SetEventFilter(event_filter, nullptr); }

void attach_x11_clipboard(SDL_Window* window) {
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    if (s.display != nullptr || window == nullptr) return;
    SDL_SysWMinfo info;
    // SDL reads this version to decide how to fill the structure, so it must be set before the
    // call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return;
    Display* d = info.info.x11.display;
    const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    if (w == 0) return;
    // Both server_time and incremental reads wait for property changes on this window and would
    // time out without this mask.
    XSelectInput(d, w, PropertyChangeMask);
    XInternAtoms(d, const_cast<char**>(kAtomNames.data()), kAtomCount, False, s.atoms.data());
    // Requests are capped at the server's maximum (in 4-byte units); the property request's own
    // fields take a little of it.
    s.piece = std::max<size_t>(4096, static_cast<size_t>(XMaxRequestSize(d)) * 4 - 1024);
    // Set once the window, atoms and piece size are ready, since a non-null display is what marks
    // the clipboard as active. The connection belongs to SDL and is only borrowed.
    s.display = d;
    s.window = w;
    // SDL keeps this event type off by default; without it event_filter would see no X events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x11_clipboard_active() {
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    return s.display != nullptr;
}

kstv_result x11_clipboard_put(ClipboardContent content) {
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    if (s.display == nullptr) return KSTV_ERR_FAILURE;
    // Waiting here also handles the events queued ahead of the reply, such as an older
    // SelectionClear, while the previous content is still in place.
    const Time t = server_time(s);
    XSetSelectionOwner(s.display, s.atoms[kClipboard], s.window, t);
    // XSetSelectionOwner reports no result, and the server ignores it when the time is older than
    // the last change, so the owner is read back before anything is stored.
    if (XGetSelectionOwner(s.display, s.atoms[kClipboard]) != s.window) return KSTV_ERR_FAILURE;
    s.owned = true;
    s.owned_at = t;
    s.offered.clear();
    for (const std::string& name : offered_targets(content))
        s.offered.push_back({XInternAtom(s.display, name.c_str(), False), name});
    s.content = std::move(content);
    s.reused.reset();
    s.targets_owner = 0;
    return KSTV_OK;
}

// Serves what waits and drops the content once the server names another owner (its
// SelectionClear may still be on the way).
void catch_up(ClipState& s) {
    XEvent e;
    // The predicate accepts nothing and the time is 0, so this handles the queued events and
    // returns without waiting.
    wait_event(s, 0, e, [](const XEvent&) { return false; });
    if (s.owned && XGetSelectionOwner(s.display, s.atoms[kClipboard]) != s.window) forget_content(s);
}

// The pointer refers to the shared state itself: the next put replaces what it points at, and
// losing the selection empties it.
const ClipboardContent* x11_clipboard_owned() {
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    if (s.display == nullptr) return nullptr;
    catch_up(s);
    return s.owned ? &s.content : nullptr;
}

kstv_result x11_clipboard_read(const char* format, std::vector<uint8_t>& out, bool size_query) {
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    out.clear();
    if (s.display == nullptr) return KSTV_ERR_FAILURE;
    // Comes before the test of `owned`, so a program that has just lost the selection reads the
    // new owner's data and not its own old content.
    catch_up(s);
    if (s.owned) return read_own(s, format, out);
    const ::Window owner = XGetSelectionOwner(s.display, s.atoms[kClipboard]);
    if (owner == None) return KSTV_ERR_NOT_FOUND;
    // The copy that follows a size query takes what the query read, once.
    std::optional<Reused> reused = std::move(s.reused);
    // Any read of another program's selection uses up the stored result, even one for a different
    // format, so an old answer cannot serve two copies.
    s.reused.reset();
    if (!size_query && reused && reused->format == format && reused->owner == owner &&
        clip_now_ms() - reused->at < kReuseMs) {
        out = std::move(reused->bytes);
        return reused->result;
    }
    const kstv_result r = read_foreign(s, owner, format, out);
    if (size_query) s.reused = Reused{format, owner, clip_now_ms(), r, out};
    return r;
}

void x11_clipboard_hand_over() {
    ClipState& s = clip_state();
    std::lock_guard guard(s.lock);
    if (s.display == nullptr) return;
    catch_up(s);
    XEvent e;
    // Without content, offered targets or a running manager there is nobody to hand over to, and
    // exit is not delayed.
    if (!s.owned || s.offered.empty() || XGetSelectionOwner(s.display, s.atoms[kManager]) == None) return;
    std::vector<long> list;
    for (const Offered& o : s.offered) list.push_back(static_cast<long>(o.atom));
    XChangeProperty(s.display, s.window, s.atoms[kPropSave], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    XConvertSelection(s.display, s.atoms[kManager], s.atoms[kSaveTargets], s.atoms[kPropSave], s.window, CurrentTime);
    XFlush(s.display);
    // One deadline covers both the manager's reply and the remaining pieces: a reply after 1
    // second leaves about 2 seconds for the pieces.
    const uint64_t end = clip_now_ms() + kHandOverWaitMs;
    // The manager fetches the listed targets with ordinary requests, which this wait serves until
    // the manager reports that it is done.
    wait_event(s, kHandOverWaitMs, e, [&](const XEvent& ev) {
        return ev.type == SelectionNotify && ev.xselection.selection == s.atoms[kManager];
    });
    // Pieces of large answers the manager is still fetching.
    while (!s.outgoing.empty() && clip_now_ms() < end) wait_event(s, 50, e, [](const XEvent&) { return false; });
    // Makes sure the server has processed the last writes before the program goes on to exit.
    XSync(s.display, False);
}

}  // namespace kestova::ui::internal
