// File transfer over the serial line: the receiving side.
//
// A file travels as 300-byte frames (F7 FE ... F7 FC) between question-mark
// lines; the layouts are in transfer/frame.h. The receive processing picks
// frames out of the byte stream and hands each one to receivepacket; when that
// answers true and the record's complete is set, it runs finishreceive, which
// answers the sender with the completion text and the 12-byte acknowledgement.
//
// Threads: receivepacket, starttransfer and finishreceive run on the serial
// thread only (in lumi-peer, on its one thread). They take the ui lock
// themselves around what they draw or edit; callers need not hold it, and
// should not, because a complete file is saved inside receivepacket.
#pragma once
#include "base/plainfile.h"
#include "transfer/split.h"
#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int packetbytes = 280;         // file bytes per data frame
constexpr int statrecordsize = 48;       // the file status record in the header
constexpr int namecapacity = 190;        // transferstate.name, NUL included
constexpr int64_t maxtransfersize = 1000000000;   // larger files are refused both ways
constexpr int sendpathcapacity = int(pathcapacity);   // bytes, NUL included: the longest path the system takes

// Where the transfer code meets the rest of the program: lumi's application
// reaches the connection, the editor and the status bar through it; lumi-peer
// and tests bring their own. Every member may be called from the serial
// thread or the sender's thread.
struct transferlink {
    virtual ~transferlink() = default;
    // Is there a line at all (lumi: a connection exists)? A send without one
    // ends at once, silently.
    virtual bool haveline() = 0;
    // Writes one request whole (no other write lands inside it); true when all
    // of it went out. False also when the port is not open.
    virtual bool write(const void* bytes, size_t n) = 0;
    // The receiver's replies, which report their own write (lumi: the
    // connection's queueline).
    virtual void reply(const char* bytes, uint32_t n) = 0;
    // Text shown as if it had been received (lumi: the editor's addreceived).
    virtual void local(const char* bytes, int32_t n) = 0;
    // A status message, left != 0 for the left pane. frequent: a report that
    // may come at a high rate (progress); it may be drawn later or coalesced.
    virtual void status(const char* text, int left, bool frequent) = 0;
};

// The transfer record of one line, shared by the receive processing, the
// receiver and the sender. The program that owns the line owns it.
struct transferrecord {
    transferlink* link = nullptr;        // where replies, writes and messages go; none: nowhere
    int64_t id = 0;                      // identity being received; 0 = none
    int64_t size = 0;                    // file size from the header
    uint8_t filestat[statrecordsize] = {};
    char name[namecapacity] = {};        // NUL-terminated; the fallback name once that is used
    int32_t count = 0;                   // data packets of the file
    uint8_t* buffer = nullptr;           // count x 280 bytes
    uint8_t** slots = nullptr;           // slot i = buffer + 280 i
    uint8_t* got = nullptr;              // got[i] = 1 once packet i arrived
    int32_t received = 0;                // distinct packets arrived
    uint8_t complete = 0;                // received and saved; the answer is due
    std::atomic<uint8_t> stoprequest{0}; // the stop button; read by the sender after its frames
    // The file being sent: set by the send button before its worker starts,
    // rewritten only once that send has ended (sendbusy clear).
    char sendpath[sendpathcapacity] = {};
    std::atomic<bool> sendbusy{false};   // a send is running

    transferrecord() = default;
    ~transferrecord();
    transferrecord(const transferrecord&) = delete;
    transferrecord& operator=(const transferrecord&) = delete;
};

// One 300-byte frame whose markers the caller has already checked. True when
// it started a transfer or added a new packet to the current one; a frame that
// fits no transfer (foreign, duplicate, out of range, repeated header) is
// ignored and answers false. Saves the file when the last packet arrives.
bool receivepacket(transferrecord& s, const uint8_t* frame);

// Starts a transfer from a header frame: releases the previous file, takes
// size, status record and name. False when the size is negative or above
// maxtransfersize (the state then stays cleared and id unchanged).
bool starttransfer(transferrecord& s, const uint8_t* frame);

// The answer to the sender after a complete file: the completion text, the
// local note for the editor, then the acknowledgement. Returns to idle (id 0).
void finishreceive(transferrecord& s);


// The acknowledgement that follows the completion text: transferack, with
// the splitting of received bytes that recognises it.
