// What the receive options add to the connection thread's work. While no
// option is on no tap is installed (connection::tap is null), and the receive
// path runs as it always has. An installed tap must outlive the connection.
#pragma once
#include <cstdint>

class receivetap {
public:
    virtual ~receivetap() = default;
    // The bytes of one read, as read, before anything is made of them.
    // Serial thread, read lock held: must not take the ui lock.
    virtual void read(const char* bytes, int32_t n) = 0;
    // After each polling step, with no lock held. Serial thread.
    virtual void idle() = 0;
    // A piece of received text on its way to the editor. True when the tap
    // has put it there itself; false: the editor takes it as it is. Ui lock
    // held.
    virtual bool text(const char* bytes, int32_t n) = 0;
    // The port was closed. Ui lock held.
    virtual void closed() = 0;
};

