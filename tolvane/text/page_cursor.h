// The writing side of a page read, shared by every page reader: the
// current line, appending to it, the line-full rule, moving on to the next
// line, and listing a code in the PageCodeList (a GbCode, counting its uses,
// or the PageRef of the next position, known to be fresh; the page
// ends when count reaches PageCodeLimit). Run is the same state copied out
// for the readers' fast paths.
#pragma once

#include <cstring>

#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

class PageCursor {
 public:
  // Starts a page: clears the last page's use counts, empties every line, sets the
  // current line to 1 and count to 0.
  explicit PageCursor(PageReadState& state)
      : page_(*state.page),
        list_(*state.list),
        pagesize_(page_.PageSize()),
        width_(page_.LineWidth()),
        room_(page_.Room()) {
    list_.BeginGbUses();
    page_.ClearLines();
    list_.count = 0;
    list_.not_in_font = 0;
    list_.glyph_refs = false;
    data_ = pagesize_ >= 1 ? page_.LineData(1) : nullptr;
  }
  // Ends the page: stores the length of the current line.
  ~PageCursor() {
    if (line_ <= pagesize_) page_.MutableLength(line_) = static_cast<uint8_t>(len_);
    list_.EndGbUses();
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
    const int index = GbIndex(code);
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

  PageBuffer& page_;
  PageCodeList& list_;
  const int pagesize_;
  const int width_;
  const int room_;
  int line_ = 1;
  int len_ = 0;
  uint8_t* data_;
};

// A byte outside any escape as every reader takes it: 0x20..0x7F appended,
// LF a new line, TAB spaces to the next stop, FF the end of the page
// (true); CR, other control bytes and 0x80..0xFF dropped.
inline bool AppendAsciiByte(PageCursor& cursor, uint8_t b) {
  if (b >= 0x20 && b <= 0x7F) {
    cursor.Append(b);
    return false;
  }
  switch (b) {
    case 0x0C:  // FF
      return true;
    case 0x0A:  // LF
      cursor.NewLine();
      return false;
    case 0x09:  // TAB
      cursor.AppendTab();
      return false;
    default:
      return false;
  }
}

}  // namespace tv::tolvane
