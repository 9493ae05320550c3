// XMODEM and YMODEM, sending and receiving, free of any port, clock or file.
//
// The caller owns the line, the clock and the files. It hands every byte
// that arrived to receive() with the time in milliseconds, calls tick()
// once wake() has come, and writes out what the engine leaves in its output
// (outbytes() and outlength(), then sent() with what went out). Files come
// and go through modemsource and modemsink. Nothing is allocated after
// construction, and every wait has a bound: whatever bytes the peer sends,
// in whatever order and at whatever pace, the engine ends within bounded
// time with one of the modemend outcomes.
//
// On the line:
//   block   SOH and 128 data bytes, or STX and 1024; then the block number,
//           255 minus the number, the data, and the 8-bit sum of the data or
//           its CRC-16 (polynomial 0x1021, start 0, high byte first). Data
//           blocks count from 1 and wrap from 255 to 0; a file's last block
//           is padded with SUB (0x1A).
//   replies ACK takes a block, NAK asks for it again, 'C' starts a transfer
//           with CRCs (NAK starts one with sums), two CAN in a row cancel.
//   end     EOT after a file's last block, answered with ACK.
//   YMODEM  block 0 comes before each file's data: the name, NUL, the size in
//           decimal and, when known, a space and the modification time in
//           octal (seconds since 1970 UTC). The receiver takes it with ACK
//           and asks for the data with 'C'; after each file's EOT it asks
//           for the next block 0 with 'C', and a block 0 whose name is empty
//           ends the batch.
#pragma once
#include <cstdint>

// The timing and the limits, as the common implementations have them.
constexpr int32_t modemstartms = 60000;  // first wait: sender for the receiver's 'C'/NAK, receiver asking for the first block
constexpr int32_t modemaskms = 3000;     // the receiver asks again this often while it waits for the first block
constexpr int32_t modemcrcasks = 3;      // XMODEM receiver: asks with 'C' this many times, then with NAK (8-bit sums)
constexpr int32_t modemreplyms = 10000;  // wait for the reply to a block (sender), for the next block (receiver)
constexpr int32_t modemtries = 10;       // a block goes out at most this often; the receiver rejects at most this many in a row
constexpr int32_t modemquietms = 1000;   // silence that ends a block cut short, a purge of a damaged one, or confirms an EOT
constexpr int32_t modemeotms = 5000;     // an unanswered EOT goes out again after this long
constexpr int32_t modemendms = 60000;    // the end of a send (EOT; YMODEM: the next 'C' and the empty block 0) takes at most this
constexpr int32_t modemcancels = 5;      // CAN bytes sent to cancel
constexpr int32_t modemtailbytes = 896;  // 1K sender: the last this many bytes of a file of known size go in 128-byte blocks
constexpr int32_t modemblockbytes = 1029;   // the longest block: STX, number, complement, 1024 data, CRC
constexpr int32_t modemnamemax = 512;       // name bytes a sender puts in block 0, and kept in modemprogress
constexpr int32_t modemrawnamemax = 1024;   // name bytes a receiver can find in block 0
constexpr int32_t modemoutcapacity = 2080;  // the output: room for a block and a cancel, twice

constexpr uint8_t modemsoh = 0x01, modemstx = 0x02, modemeot = 0x04, modemack = 0x06;
constexpr uint8_t modemnak = 0x15, modemcan = 0x18, modemsub = 0x1A, modemcrcask = 'C';

enum class modemprotocol : uint8_t {
    xmodem,     // one file, 128-byte blocks
    xmodem1k,   // one file, 1024-byte blocks (128-byte ones for a short tail);
                // a receiver takes both sizes with either XMODEM
    ymodem,     // a batch of files with their names, sizes and times, 1024-byte blocks
};

enum class modemend : uint8_t {
    running,         // not ended yet
    done,            // every file went across and the end was acknowledged
    peercancelled,   // the peer sent CAN CAN
    cancelled,       // the caller called cancel()
    timeout,         // the peer fell silent
    errors,          // a block was rejected modemtries times
    unacknowledged,  // sender: every data block was acknowledged but the end was not
    refused,         // the caller refused a file (receiver) or had none (XMODEM sender)
    writefailed,     // the caller's write or end failed
    readfailed,      // the caller's read failed or came up short of the size
};

// A file as block 0 describes it.
struct modemfile {
    const char* name = "";   // raw bytes, no NUL among them; NUL-terminated when the engine hands it over
    int32_t namelength = 0;
    int64_t size = -1;       // bytes; -1 not known
    int64_t mtime = -1;      // seconds since 1970 UTC; -1 not known
};

// What a status line shows.
struct modemprogress {
    char name[modemnamemax + 1] = {};  // the current file's name ("" in XMODEM), cut to modemnamemax bytes
    int64_t done = 0;       // its bytes acknowledged (sender) or handed to write (receiver)
    int64_t total = -1;     // its size; -1 not known
    int32_t files = 0;      // files completed
    int32_t errors = 0;     // blocks sent again (sender) or rejected (receiver), all told
};

// Where a sender's files come from.
struct modemsource {
    virtual ~modemsource() = default;
    // The next file, filled into f; its name need stay valid only during the
    // call (the sender takes at most modemnamemax bytes of it, up to any NUL)
    // and the mtime is sent only with a size. XMODEM asks once, at start(),
    // and sends no name. YMODEM asks at start() and again once a file's data
    // blocks are all acknowledged; false ends the batch, and a file without
    // a name ends the send with refused (its empty block 0 would end the
    // batch). From then on read() means that file.
    virtual bool next(modemfile& f) = 0;
    // Copies n bytes of the current file from offset into p. Answers the
    // bytes copied, or -1 when reading failed. With a known size the sender
    // never asks past it and anything short of n is a failure; with an
    // unknown size, fewer than n bytes mean the file ends there.
    virtual int32_t read(int64_t offset, uint8_t* p, int32_t n) = 0;
};

// Where a receiver's files go.
struct modemsink {
    virtual ~modemsink() = default;
    // A file begins. YMODEM hands over block 0 as it came: the raw name (1 to
    // modemrawnamemax bytes, NUL-terminated, valid during the call; the caller
    // makes its own safe name from it), and size and mtime when given. XMODEM
    // begins with an empty name at its first block. False refuses the file:
    // the receiver cancels and ends with refused.
    virtual bool begin(const modemfile& f) = 0;
    // The next 1 to 1024 bytes of the file. False ends with writefailed.
    virtual bool write(const uint8_t* p, int32_t n) = 0;
    // The file ends: whole after its EOT (false then ends with writefailed;
    // a YMODEM sender may have sent less than block 0's size, which
    // progress.done and progress.total show), not whole when the transfer
    // ended inside it (the answer is ignored).
    virtual bool end(bool whole) = 0;
};

// What both ends share: the output, the clock and the outcome.
struct modemline {
    modemend end = modemend::running;
    modemprogress progress;

    bool finished() const { return end != modemend::running; }
    // The bytes to write, in order. The caller writes what it can and says
    // how many went with sent(); receive() takes no more bytes while a full
    // block's room is missing.
    const uint8_t* outbytes() const { return out + outstart; }
    int32_t outlength() const { return outend - outstart; }
    void sent(int32_t n);

protected:
    uint8_t out[modemoutcapacity];
    int32_t outstart = 0, outend = 0;
    int64_t now = 0;

    bool room();   // room for a block and a cancel
    void emit(const uint8_t* p, int32_t n);
    void emit(uint8_t b) { emit(&b, 1); }
    void finish(modemend e, bool cancel);
};

// The sending side. After start(), feed it and tick it until finished().
//
// It waits modemstartms for the receiver's first 'C' (CRCs) or NAK (sums);
// when several asks come in one read the last one counts. Each block goes
// out at most modemtries times: again on NAK or 'C', again after
// modemreplyms of silence; then the sender cancels and ends with errors (a
// NAK came) or timeout. While nothing is acknowledged yet, a 'C' switches a
// sender that started with sums to CRCs. Bytes that arrive in the same read
// as one that made the sender send arrived before that went out and answer
// nothing (only CAN CAN counts). An ACK for something sent more than once
// may answer an earlier copy while the receiver's answer to a later one is
// still on its way; the sender then waits for modemquietms of silence before
// going on, so that it never runs a block ahead of the receiver.
//
// After the last data block: EOT, again on NAK (at once) or after
// modemeotms of silence. XMODEM ends done at its ACK. YMODEM then waits for
// the receiver's 'C' (a 'C' in place of the EOT's ACK counts as both) and
// sends the next file's block 0, or the empty one, whose ACK ends the batch.
// This end is over modemendms after the first EOT at the latest: when every
// data block was acknowledged but the end was not, with unacknowledged
// (timeout when files were left unsent).
//
// A 1K sender with a known size sends the last modemtailbytes or fewer in
// 128-byte blocks.
struct modemsender : modemline {
    modemsender(modemprotocol protocol, modemsource& files);

    // Asks the source for the first file (XMODEM: none ends at once with
    // refused) and starts the wait for the receiver.
    void start(int64_t nowms);
    // The bytes of one read from the receiver, as they came (see above).
    // Answers how many were taken: fewer than n only while the output lacks
    // room, and at least one when it is empty.
    int32_t receive(const uint8_t* p, int32_t n, int64_t nowms);
    // Acts on the time: repeats, gives up. Times before the latest one given
    // count as the latest.
    void tick(int64_t nowms);
    // When tick() is due; INT64_MAX once finished.
    int64_t wake() const;
    // Sends modemcancels CAN and ends with cancelled.
    void cancel(int64_t nowms);

    bool crc = true;   // the receiver's first ask chose CRCs over sums

private:
    enum class stage : uint8_t { ask, reply, settle, go, eot, next };
    enum class kind : uint8_t { header, data, last, eot };

    modemprotocol protocol;
    modemsource& files;
    stage at = stage::ask;
    kind block = kind::data;     // what went out last: the block in buf, or an EOT
    uint8_t buf[modemblockbytes];
    int32_t buflength = 0;       // bytes of the block in buf
    int32_t datalength = 0;      // file bytes in it
    uint8_t number = 1;          // of the next data block
    int64_t offset = 0;          // of the file bytes in buf
    int64_t size = -1;           // of the current file
    bool more = false;           // YMODEM: the source gave a file after the current one
    modemfile following;         // that file
    char followingname[modemnamemax + 1] = {};
    int32_t tries = 0;           // sends of the block in buf, or of the EOT
    bool naked = false;          // the block in buf drew a NAK (not only silence)
    bool first = true;           // nothing acknowledged yet: the check may still change
    bool can = false;            // the last byte was CAN
    bool asked = false;          // an ask came (at the start, or while settling)
    bool answered = false;       // the current read made the sender send
    int64_t deadline = 0;        // the current wait ends
    int64_t endby = 0;           // the end of the file's send gives up
    int64_t quietfrom = 0;       // the last byte arrived (settle)
    int64_t settleby = 0;

    void take(uint8_t b);
    void acked();
    void proceed(bool ask);
    void sendblock(kind k);
    void resend();
    void nextdata();
    void sendeot();
    void header(bool have);
    void adopt(const modemfile& f);
    void fail(modemend e);
};

// The receiving side. After start(), feed it and tick it until finished().
//
// It asks for the first block every modemaskms for modemstartms: YMODEM
// with 'C'; XMODEM with 'C' modemcrcasks times, then with NAK (or with NAK
// throughout with sums). Blocks of 128 and 1024 bytes are taken alike. The
// next block is written and ACKed; the last one again (its ACK was lost) is
// ACKed and dropped; a whole block with another number is answered with NAK.
// A damaged block, a block cut short (modemquietms without a byte) or stray
// bytes where a block should start are swallowed until the line has been
// quiet for modemquietms, then answered with NAK, so that the rest of a
// broken block is not read as blocks. modemreplyms of silence also draws a
// NAK ('C' while block 0 is due). modemtries rejections (or repeats) in a
// row end it with errors or timeout, and a cancel. CAN CAN where a block
// should start, or a run of CAN (backspaces may follow) ending what was
// swallowed, ends it with peercancelled. An EOT is believed once the line stays quiet for
// modemquietms after it, or when a second one follows (bytes behind it mean
// it was a damaged block start); it ends the file (YMODEM: ACK, then 'C' for
// the next block 0).
//
// Once done it still answers a repeated EOT (and, in YMODEM, a repeated empty
// block 0) with ACK, for a caller that keeps feeding it a moment so that a
// sender whose last ACK was lost hears it again.
struct modemreceiver : modemline {
    modemreceiver(modemprotocol protocol, modemsink& files);

    bool sums = false;     // XMODEM: ask with NAK (8-bit sums) from the start
    bool dropsub = false;  // without a size (XMODEM, YMODEM without one):
                           // drop the SUB bytes that end the last block

    // Sends the first ask.
    void start(int64_t nowms);
    // As modemsender's (a receiver done takes bytes on; after any other end
    // they are taken and ignored).
    int32_t receive(const uint8_t* p, int32_t n, int64_t nowms);
    void tick(int64_t nowms);
    int64_t wake() const;
    // Sends modemcancels CAN, ends an open file not whole, ends with cancelled.
    void cancel(int64_t nowms);

    // Blocks carry CRCs. Fixed by XMODEM's first block: after asking with
    // NAK it is taken with either check, as the sender may have answered an
    // earlier 'C' (a block with a sum is taken once the line has been quiet
    // for modemquietms a byte short of a CRC).
    bool crc = true;

private:
    enum class stage : uint8_t { wait, block, purge, eot };

    modemprotocol protocol;
    modemsink& files;
    stage at = stage::wait;
    uint8_t buf[modemblockbytes];
    int32_t have = 0, need = 0;  // bytes of the block in buf, of the whole block
    bool begun = false;          // a block or an EOT was taken: the asking is over
    bool header = false;         // YMODEM: block 0 is due
    bool open = false;           // a file is between begin and end
    uint8_t number = 1;          // of the next data block
    int32_t fileblocks = 0;      // data blocks taken in the current file
    int64_t size = -1;           // of the current file, as its block 0 said
    int64_t mtime = -1;
    int32_t namelength = 0;      // of its name in namebuf
    int32_t held = 0;            // dropsub: SUB bytes held back from the last block
    int32_t asks = 0;            // asks sent while waiting for the first block
    int32_t bad = 0;             // rejections and repeats since the last good block
    bool can = false;            // at a block boundary, the last byte was CAN
    int32_t canrun = 0;          // CAN bytes (BS between allowed) ending what a purge swallowed
    int64_t deadline = 0;        // of the current wait
    int64_t startby = 0;         // the asking gives up
    int64_t lastbyte = 0;
    int64_t purgeby = 0;
    char namebuf[modemrawnamemax + 1];

    void take(uint8_t b);
    void complete();
    bool firstblock() const;
    bool sameheader();
    void accept(const uint8_t* data, int32_t length);
    void acceptheader(const uint8_t* data, int32_t length);
    void accepteot();
    void reject(bool quiet);
    void purge();
    void reply();
    void ack();
    bool release();
    void fail(modemend e, bool cancel);
};

// The CRC-16 of XMODEM (polynomial 0x1021, start 0, no reflection).
uint16_t modemcrc(const uint8_t* p, int32_t n);
// The 8-bit sum.
uint8_t modemsum(const uint8_t* p, int32_t n);

// Completes the block in b whose length data bytes (128 or 1024) are already
// in place at b + 3: the start byte, the number and its complement in front,
// the sum or the CRC behind. Answers the block's bytes: 132, 133, 1028 or 1029.
int32_t makeblock(uint8_t* b, uint8_t number, int32_t length, bool crc);
// Whether the total bytes at b form one whole block: SOH or STX with the
// matching length, the number's complement and the check.
bool checkblock(const uint8_t* b, int32_t total, bool crc);

// Block 0's data for f into data, which has room bytes (128 or 1024; all
// cleared first): the name (cut at modemnamemax bytes and at any NUL), NUL,
// the size in decimal and a space and the mtime in octal when they are known.
// Answers the bytes used, or -1 when they do not fit the room.
int32_t makeheader(const modemfile& f, uint8_t* data, int32_t room);
// Reads block 0's data (length bytes; nothing past them is touched). The
// name runs to the first NUL or the end of the data and f.name points at it
// in data (not terminated when it runs to the end); the size follows as
// decimal digits and the mtime as octal digits after one space, each -1 when
// absent or above 2^53. Answers false for an empty name: the end of a batch.
bool readheader(const uint8_t* data, int32_t length, modemfile& f);
