// A port that went away: closed as "断开" would close it, then its path is
// tried every watchms until it opens again at the same rate.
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
    int32_t baud;
    uint32_t gen;
    {
        uiguard guard(uilock());
        if (!watching.load() || active.load()) return;
        std::memcpy(name, portname, sizeof name);
        baud = settings.baudrate;
        gen = generation.load();
    }
    char path[portnamecapacity + 16];
    if (!portpath(name, path, sizeof path)) return;
    int newfd = serialopen(path, openbaud);
    if (newfd < 0) return;
    if (serialsetbaud(newfd, baud) < 0) {
        serialclose(newfd);
        return;
    }
    uiguard guard(uilock());
    if (!watching.load() || active.load() || generation.load() != gen) {
        serialclose(newfd);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(idlelock);
        watching = 0;
    }
    install(newfd, baud);
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "串口%s已重新连接", portlabel);
    status->show(text, 0);
}
