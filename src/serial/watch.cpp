// A port that went away: closed as "断开" would close it, then its path is
// tried every watchms until it opens again with the same settings: the
// rate, the frame, the flow and the levels of DTR and RTS. Only the device
// it was comes back: another one under its name is left alone.
#include "base/portlist.h"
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
    // Another device under the name is left alone, unopened: opening it
    // would already set another program's terminal raw.
    deviceidentity there = identifypath(path);
    if (!samedevice(identity, there)) {
        refuse(there, gen);
        return;
    }
    int newfd = serialopen(path, openbaud);
    if (newfd < 0) return;
    // The name may have changed hands between the look and the open.
    deviceidentity opened = identifyport(newfd);
    if (!samedevice(identity, opened)) {
        serialclose(newfd);
        refuse(opened, gen);
        return;
    }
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
    refused.clear();
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "串口%s已重新连接", portlabel);
    status->show(text, 0);
}

void connection::refuse(const deviceidentity& other, uint32_t gen) {
    uiguard guard(uilock());
    if (!watching.load() || active.load() || generation.load() != gen) return;
    std::string which = other.kind + " " + other.key;
    if (which == refused) return;
    refused = which;
    char text[portnamecapacity + 64];
    std::snprintf(text, sizeof text, "串口%s不是原来的设备，未连接", portlabel);
    status->show(text, 0);
}
