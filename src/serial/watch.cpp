// A port that went away: closed as "断开" would close it, then its path is
// tried every watchms until it opens again with the same settings: the
// rate, the frame, the flow and the levels of DTR and RTS.
#include "base/serialport.h"
#include "base/uilock.h"
#include "serial/connection.h"
#include <cstdio>
#include <cstring>

void connection::startwatching() {
    std::lock_guard<std::mutex> lk(idlelock);
    watching = 1;
}

void connection::stopwatching() {
    {
        std::lock_guard<std::mutex> lk(idlelock);
        watching = 0;
    }
    idlewake.notify_all();
}

void connection::portlost(uint32_t gen) {
    uiguard guard(uilock());
    if (!active.load() || generation.load() != gen) return;
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "串口%s已断开", portlabel);
    close();
    startwatching();
    status->show(text, 0);
}

// The device is opened without the ui lock (a USB adapter that has just come
// back may take a while), then put in place under it unless a connect or
// "断开" has come in between. Connection thread, no lock held.
void connection::watchstep() {
    char name[portnamecapacity];
    linesettings line;
    lineoptions levels;
    uint32_t gen;
    {
        uiguard guard(uilock());
        if (!watching.load() || active.load()) return;
        std::memcpy(name, portname, sizeof name);
        line = settings;
        levels = current;
        gen = generation.load();
    }
    char path[portnamecapacity + 16];
    if (!portpath(name, path, sizeof path)) return;
    int newfd = serialopen(path, openbaud);
    if (newfd < 0) return;
    if (serialsetline(newfd, line) < 0) {
        serialclose(newfd);
        return;
    }
    // A port without control lines came back as it went: nothing to say.
    applylevels(newfd, levels);
    uiguard guard(uilock());
    if (!watching.load() || active.load() || generation.load() != gen) {
        serialclose(newfd);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(idlelock);
        watching = 0;
    }
    install(newfd, line.baudrate);
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "串口%s已重新连接", portlabel);
    status->show(text, 0);
}
