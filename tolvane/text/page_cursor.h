// The writing side of a page read, shared by every page reader: the
// current line, appending to it, the line-full rule, moving on to the next
// line, and listing a code in the PageCodeList (a GbCode, counting its uses,
// or the PageRef of the next position, known to be fresh; the page
// ends when count reaches PageCodeLimit). Run is the same state copied out
// for the readers' fast paths.
//
// With LINEBREAK=RULES the readers tell the cursor, before each item that
// prints or moves to a new line, what kind of character it is and where it
// starts in the input (Before). A full line is then not broken at once: the
// next item decides. A closing mark or a space hangs past the line's end;
// opening marks at the end of the line, and a word cut by the end with any
// opening marks before it, move down to the next line; a closing mark with
// no room left to hang takes the character before it down with it. On the
// page's last line what moves down goes to the next page: it is taken off
// the page again (its listing and counts undone) and the input goes back
// to where it starts, to be read again for the next page.
#pragma once

#include <algorithm>
#include <cstring>

#include "common/unicode/gb2312.h"
#include "common/unicode/line_break.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

using tv::unicode::BreakClass;

// The break class of a GB2312 character: its punctuation is in rows 1 and 3.
inline BreakClass GbBreakClass(GbCode code) {
  const uint8_t row = GbRowByte(code);
  if (row != 0xA1 && row != 0xA3) return BreakClass::kAny;
  return tv::unicode::BreakClassOf(tv::unicode::Gb2312ToUnicode(code));
}

// Where an item starts in the input, and the HZ mode there.
struct ItemStart {
  uint64_t offset;
  bool hz;
};

class PageCursor {
 public:
  // Starts a page: clears the last page's use counts, empties every line, sets the
  // current line to 1 and count to 0.
  explicit PageCursor(PageReadState& state)
      : state_(state),
        page_(*state.page),
        list_(*state.list),
        pagesize_(page_.PageSize()),
        width_(page_.LineWidth()),
        room_(page_.Room()),
        capacity_(std::min(page_.Capacity(), width_ + state.options.hang_room)) {
    list_.BeginGbUses();
    page_.ClearLines();
    list_.count = 0;
    list_.not_in_font = 0;
    list_.glyph_refs = false;
    data_ = pagesize_ >= 1 ? page_.LineData(1) : nullptr;
  }
  // Ends the page: stores the length of the current line, and takes the
  // input back to what the rules moved to the next page.
  ~PageCursor() {
    if (line_ <= pagesize_) page_.MutableLength(line_) = static_cast<uint8_t>(len_);
    list_.EndGbUses();
    if (resume_) {
      state_.input->SeekBack(resume_at_.at.offset);
      state_.HzMode = resume_at_.at.hz;
      state_.unicode.pending_count = 0;
    }
  }
  PageCursor(const PageCursor&) = delete;
  PageCursor& operator=(const PageCursor&) = delete;

  // True once every line of the page is used.
  bool PageFull() const { return line_ > pagesize_; }
  int line() const { return line_; }
  int length() const { return len_; }

  // Appending. Between two input items a line within the page is shorter
  // than LINEWIDTH (see EndItem), so one or two bytes always fit its room.
  void Append(uint8_t b) { data_[len_++] = b; }
  void Append2(uint8_t a, uint8_t b) { Append2At(data_, len_, a, b); }
  void AppendUnknown() { Append2('?', '?'); }
  // TAB: 8 - (L mod 8) spaces; the run stops at the line's room.
  void AppendTab() { TabAt(data_, len_, room_); }

  // The current line number goes up by one.
  void NewLine() {
    if (line_ > pagesize_) return;
    page_.MutableLength(line_) = static_cast<uint8_t>(len_);
    ++line_;
    len_ = 0;
    if (line_ <= pagesize_) data_ = page_.LineData(line_);
  }

  // Line-full rule, after every input item: a line within the page whose
  // length has reached LINEWIDTH is done. (A line past the page has length
  // 0, so it is never moved on from.)
  void EndItem() {
    if (len_ >= width_) NewLine();
  }
  // The same with LINEBREAK=RULES (kRules): a full line waits for the
  // next item (Before) to be broken.
  template <bool kRules>
  void EndItem() {
    if constexpr (kRules) {
      if (len_ >= width_) held_ = true;
    } else {
      EndItem();
    }
  }

  // LINEBREAK=RULES: before an item of `bytes` bytes in the line (0 for
  // LF and FF) and of class `kind`, starting in the input at `at`. Breaks a
  // full line as the rules say. True when the page ends before the item:
  // the caller then appends nothing more, and the input goes back to the
  // item (or to what moved down with it) when the page is done.
  bool Before(BreakClass kind, int bytes, ItemStart at) {
    if (held_) [[unlikely]]
      return BeforeHeld(kind, bytes, at);
    Note(len_, list_.count, kind, at);
    return false;
  }

  // Appends the code's two bytes and lists it if the page has not listed
  // it yet. Returns true when the page ends here: count has reached
  // PageCodeLimit. PageCodeLimit must be at least 1.
  bool AppendCode(GbCode code) {
    Append2(GbRowByte(code), GbCellByte(code));
    return ListCode(code);
  }

  // Lists a code that has just been appended (see AppendCode).
  bool ListCode(GbCode code) {
    return ListAt(list_.GbUses(), list_.gb_codes.data(), list_.count, list_.PageCodeLimit, code);
  }

  // Lists the PageRef of the next position, given out at the glyph's first
  // use on the page (its key is set in the list by the caller). True when
  // the list is full.
  bool ListFreshRef() { return ListFreshAt(list_.count, list_.PageCodeLimit); }

  // For the readers' fast paths: a copy of the cursor's working state to
  // work on in registers (stores into the line may alias anything in
  // memory), handed back with Put() before the cursor is used again.

  struct Run {
    uint8_t* data;
    int len;
    int width;
    int count;
    int limit;
    GbCode* codes;
    uint16_t* uses;

    // The cursor's steps, on this copy.
    void Append2(uint8_t a, uint8_t b) { Append2At(data, len, a, b); }
    void AppendTab() { TabAt(data, len, width + 1); }
    bool ListCode(GbCode code) { return ListAt(uses, codes, count, limit, code); }
    bool ListFreshRef() { return ListFreshAt(count, limit); }
  };
  Run Take() const {
    return {data_,         len_, width_, list_.count, list_.PageCodeLimit, list_.gb_codes.data(),
            list_.GbUses()};
  }
  void Put(const Run& run) {
    data_ = run.data;
    len_ = run.len;
    list_.count = static_cast<uint16_t>(run.count);
  }

  // For a fast path that holds the line's length itself: ends the current
  // line at `len` and gives the bytes of the next one, or nullptr when that
  // filled the page.
  uint8_t* NextLine(int len) {
    len_ = len;
    NewLine();
    return PageFull() ? nullptr : data_;
  }

  // As NewLine(), on the line state held in `run`.
  void NewLine(Run& run) {
    data_ = run.data;
    len_ = run.len;
    NewLine();
    run.data = data_;
    run.len = len_;
  }
  // As EndItem(), on the line state held in `run`: true when that filled
  // the page's last line.
  bool EndItem(Run& run) {
    if (run.len < run.width) return false;
    NewLine(run);
    return PageFull();
  }
  template <bool kRules>
  bool EndItem(Run& run) {
    if constexpr (kRules) {
      if (run.len >= run.width) held_ = true;
      return false;
    } else {
      return EndItem(run);
    }
  }
  // As Before(), on the state held in `run`.
  bool Before(Run& run, BreakClass kind, int bytes, ItemStart at) {
    if (!held_) [[likely]] {
      Note(run.len, run.count, kind, at);
      return false;
    }
    data_ = run.data;
    len_ = run.len;
    list_.count = static_cast<uint16_t>(run.count);
    const bool ends = BeforeHeld(kind, bytes, at);
    run.data = data_;
    run.len = len_;
    run.count = list_.count;
    return ends;
  }

 private:
  // Each step of a page read, written once, on a line's bytes and length and
  // on the list's count: the cursor runs it on its own state, a Run on its
  // copy.
  static void Append2At(uint8_t* data, int& len, uint8_t a, uint8_t b) {
    data[len] = a;
    data[len + 1] = b;
    len += 2;
  }
  static void TabAt(uint8_t* data, int& len, int room) {
    int n = 8 - (len & 7);
    if (n > room - len) n = room - len;
    std::memset(data + len, ' ', static_cast<size_t>(n));
    len += n;
  }
  // Counts the use and lists a code the page has not used yet. Written
  // without branches on whether it is new, which text makes unpredictable:
  // codes[count] is in range because count < limit here.
  template <class Count>
  static bool ListAt(uint16_t* uses, GbCode* codes, Count& count, int limit, GbCode code) {
    const size_t index = PageCodeList::UseIndex(code);
    const unsigned used = uses[index];
    const unsigned fresh = used == 0;
    uses[index] = static_cast<uint16_t>(used + 1);
    codes[count] = code;
    count = static_cast<Count>(count + fresh);
    return count >= limit;
  }
  template <class Count>
  static bool ListFreshAt(Count& count, int limit) {
    count = static_cast<Count>(count + 1);
    return count >= limit;
  }

  // LINEBREAK=RULES. A place in the current line: its byte, the list's
  // count before it, and where its item starts in the input.
  struct Mark {
    int pos = 0;
    int count = 0;
    ItemStart at{0, false};
  };

  // Keeps what the end of the line holds: the last item, and where the
  // opening marks and the word at its end begin.
  void Note(int pos, int count, BreakClass kind, ItemStart at) {
    const Mark here{pos, count, at};
    const bool joins = last_class_ == BreakClass::kOpen ||
                       (kind == BreakClass::kAlnum && last_class_ == BreakClass::kAlnum);
    if ((kind == BreakClass::kOpen || kind == BreakClass::kAlnum) && !joins) tail_ = here;
    last_ = here;
    last_class_ = kind;
  }

  // Before() at a full line, kept out of the readers' loops.
  [[gnu::noinline]] bool BeforeHeld(BreakClass kind, int bytes, ItemStart at) {
    if ((kind == BreakClass::kClose || kind == BreakClass::kSpace) && len_ + bytes <= capacity_) {
      hung_ = true;
    } else if (Break(kind, bytes, at)) {
      return true;
    }
    Note(len_, list_.count, kind, at);
    return false;
  }

  // Breaks the full line before an item of class `kind` that does not
  // hang. True when the page ends.
  bool Break(BreakClass kind, int bytes, ItemStart at) {
    held_ = false;
    Mark from{len_, list_.count, at};
    if (!hung_) {
      if (last_class_ == BreakClass::kOpen ||
          (last_class_ == BreakClass::kAlnum && kind == BreakClass::kAlnum)) {
        from = tail_;
      } else if (kind == BreakClass::kClose) {
        from = last_class_ == BreakClass::kAlnum ? tail_ : last_;
      }
    }
    hung_ = false;
    // Nothing moves that would not fit the next line with the item, or
    // would leave this one empty: the line is broken here.
    if (from.pos <= 0 || len_ - from.pos + bytes > width_) from = {len_, list_.count, at};
    if (from.pos == len_) last_class_ = BreakClass::kAny;
    if (line_ == pagesize_) {
      if (from.pos < len_) TakeBack(from);
      len_ = from.pos;
      resume_ = true;
      resume_at_ = from;
      NewLine();
      return true;
    }
    const int moved = len_ - from.pos;
    const uint8_t* const old = data_ + from.pos;
    len_ = from.pos;
    NewLine();
    std::memcpy(data_, old, static_cast<size_t>(moved));
    len_ = moved;
    tail_.pos -= from.pos;
    last_.pos -= from.pos;
    return false;
  }

  // Takes the items from `from` to the end of the line off the page: each
  // glyph's use on the page, and the listing of those first used there.
  void TakeBack(const Mark& from) {
    if (list_.glyph_refs) {
      UnicodeReadState& u = state_.unicode;
      for (int i = from.pos; i + 1 < len_; ++i) {
        if (data_[i] <= 0xA0) continue;
        --u.ref_of[list_.KeyAt(PageRef::OfBytes(data_[i], data_[i + 1]).position())].uses;
        ++i;
      }
      for (int i = list_.count; i-- > from.count;) {
        u.ref_of[list_.KeyAt(i)] = {};
        u.referenced.pop_back();
      }
    } else {
      uint16_t* const uses = list_.GbUses();
      for (int i = from.pos; i + 1 < len_; ++i) {
        if (data_[i] <= 0xA0) continue;
        --uses[PageCodeList::UseIndex(MakeGbCode(data_[i], data_[i + 1]))];
        ++i;
      }
    }
    list_.count = static_cast<uint16_t>(from.count);
  }

  PageReadState& state_;
  PageBuffer& page_;
  PageCodeList& list_;
  const int pagesize_;
  const int width_;
  const int room_;
  const int capacity_;
  bool held_ = false;  // the line is full; the next item breaks it
  bool hung_ = false;  // a closing mark or space hangs past its end
  BreakClass last_class_ = BreakClass::kAny;
  Mark last_;
  Mark tail_;
  bool resume_ = false;
  Mark resume_at_;
  int line_ = 1;
  int len_ = 0;
  uint8_t* data_;
};

// A byte outside any escape as every reader takes it: 0x20..0x7F appended,
// LF a new line, TAB spaces to the next stop, FF the end of the page
// (true); CR, other control bytes and 0x80..0xFF dropped. With kRules,
// `at` is where the byte's item starts.
template <bool kRules = false>
inline bool AppendAsciiByte(PageCursor& cursor, uint8_t b, ItemStart at = {}) {
  if (b >= 0x20 && b <= 0x7F) {
    if (kRules && cursor.Before(tv::unicode::AsciiBreakClass(b), 1, at)) return true;
    cursor.Append(b);
    return false;
  }
  switch (b) {
    case 0x0C:  // FF
      if (kRules) cursor.Before(BreakClass::kAny, 0, at);
      return true;
    case 0x0A:  // LF
      if (kRules && cursor.Before(BreakClass::kAny, 0, at)) return true;
      cursor.NewLine();
      return false;
    case 0x09:  // TAB
      if (kRules && cursor.Before(BreakClass::kAny, 1, at)) return true;
      cursor.AppendTab();
      return false;
    default:
      return false;
  }
}

}  // namespace tv::tolvane
