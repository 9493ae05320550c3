#!/usr/bin/env python3
"""A manual page whose synopsis and options come from the program's own help,
so that the page cannot fall behind the options the program takes.

    helpman.py page PROGRAM TEMPLATE OUTPUT VERSION CHANGELOG
    helpman.py check PROGRAM PAGE
    helpman.py options PROGRAM

"page" runs PROGRAM --help and fills TEMPLATE's placeholders:

    @SYNOPSIS@     the usage lines ("usage:" or "用法：" and the lines under it)
    @DESCRIPTION@  the help's text between the usage lines and its first entry
    @OPTIONS@      every option: the help's entries whose name starts with "-",
                   paragraphs that start with an option ("--baud N sets ..."),
                   and options the usage lines name without an entry of their
                   own; notes that follow option entries stay with them
    @COMMANDS@     entries whose name is a word (lumi-peer's commands), with
                   the notes that follow them
    @EXITSTATUS@   a paragraph that starts with "Exit status"
    @VERSION@      VERSION
    @DATE@         the date of CHANGELOG's latest entry (Debian format), so
                   the page is the same whenever it is built

An entry is an indented line: a name (an option with its argument, or a
word), two or more blanks, a description; lines indented further continue it.

"check" compares the options PROGRAM --help names with those PAGE names (a
roff source, gzip-compressed or not) and prints each one missing on either
side; its exit status is 1 when any is. "options" prints the options
PROGRAM --help names, one a line.
"""
import email.utils
import gzip
import os
import re
import subprocess
import sys

# An option: one or two dashes and a letter, not inside a word or a path
# ("lumi-peer", "by-id" and "n-1" are none).
OPTION = re.compile(r'(?<![A-Za-z0-9_/-])(--?[A-Za-z][A-Za-z0-9-]*)')
USAGE = re.compile(r'^\s*(?:usage|用法)\s*[:：]\s*', re.IGNORECASE)
EXIT = re.compile(r'^(?:exit status|退出状态)\s*[:：]?\s*', re.IGNORECASE)
ENTRY = re.compile(r'^( +)(\S.*?)(?: {2,}(\S.*))?$')
WORD = re.compile(r'^[a-z][a-z0-9-]*$')
# An argument written after an option: an upper-case name ("N", "PATH").
PLACEHOLDER = re.compile(r'[A-Z][A-Z0-9_]*\b')
WIDE = re.compile(r'[^\x00-\x7f]')
# An option's argument in an entry: a name in capitals, choices ("a|b"),
# something in brackets, or a Chinese word ("文件").
ARGUMENT = re.compile(r'[A-Z][A-Z0-9_]*|\S*\|\S*|[\[<].*[\]>]|[^\x00-\x7f]+')


def runhelp(program):
    """PROGRAM's --help, in UTF-8 whatever the caller's locale."""
    out = subprocess.run([program, '--help'], stdout=subprocess.PIPE, check=True,
                         env=dict(os.environ, LC_ALL='C.UTF-8'), timeout=60).stdout
    return out.decode('utf-8')


def joinlines(parts):
    """Lines of one paragraph as one: a blank between them, except between
    two wide characters (Chinese text has no blanks between words)."""
    text = ''
    for p in parts:
        if text and not (WIDE.match(text[-1]) and WIDE.match(p[0])):
            text += ' '
        text += p
    return text


class entry:
    def __init__(self, kind, name, desc, indent=0, desccol=None):
        self.kind = kind          # 'option' or 'command'
        self.name = name          # "--log 文件", "-h, --help", "send"
        self.desc = desc          # lines of the description
        self.indent = indent
        self.desccol = desccol    # column where the description starts
        self.notes = []           # paragraphs of prose after the entry
        self.heading = None       # the title of the group the entry begins


def entryline(line):
    """The entry a line of the help begins, or None. The name ends at two
    blanks; where a long name leaves only one, at the first word after the
    options and their argument ("--eol crlf|lf 发送的行尾")."""
    m = ENTRY.match(line)
    if not m:
        return None
    name, desc = m.group(2), m.group(3)
    if not name.startswith('-'):
        if desc and WORD.match(name):
            return entry('command', name, [desc], len(m.group(1)), m.start(3))
        return None
    if desc is None:
        words = name.split(' ')
        n = 0
        while n < len(words) and OPTION.fullmatch(words[n].rstrip(',').split('=')[0]):
            n += 1
        if n < len(words) and ARGUMENT.fullmatch(words[n]) and not '=' in words[n - 1]:
            n += 1
        if n < len(words):
            name = ' '.join(words[:n])
            desc = ' '.join(words[n:])
            return entry('option', name, [desc], len(m.group(1)), m.start(2) + len(name) + 1)
    return entry('option', name, [desc] if desc else [], len(m.group(1)),
                 m.start(3) if desc else None)


class helptext:
    """The help cut into its parts."""

    def __init__(self, text):
        self.synopsis = []
        self.description = []     # paragraphs
        self.entries = []
        self.exitstatus = []
        lines = text.splitlines()
        i = 0
        while i < len(lines) and not lines[i].strip():
            i += 1
        if i == len(lines) or not USAGE.match(lines[i]):
            raise SystemExit('helpman: the help does not start with a usage line')
        while i < len(lines) and lines[i].strip():
            self.synopsis.append(USAGE.sub('', lines[i]).strip())
            i += 1
        self.cut(lines[i:])
        self.derive()

    def cut(self, lines):
        items = []                # entries, and prose paragraphs as lists of lines
        current = None            # the entry or the prose paragraph being read
        for line in lines:
            if not line.strip():
                current = None
                continue
            indent = len(line) - len(line.lstrip(' '))
            if isinstance(current, entry) and indent > current.indent and \
                    (current.desccol is None or indent >= current.desccol - 2):
                current.desc.append(line.strip())
                continue
            e = entryline(line)
            if e:
                current = e
                items.append(e)
                continue
            text = line.strip()
            if indent == 0 and OPTION.match(text):
                # "--baud N sets the rate": an option described in prose.
                name = OPTION.match(text).group(1)
                rest = text[len(name):]
                arg = re.match(r'[ =](' + PLACEHOLDER.pattern + r')', rest)
                if arg:
                    name += ' ' + arg.group(1)
                    rest = rest[arg.end():]
                current = entry('option', name, [rest.strip()])
                items.append(current)
                continue
            if EXIT.match(text):
                current = self.exitstatus
                current.append(EXIT.sub('', text))
                continue
            if isinstance(current, list):
                current.append(text)
                continue
            current = [text]
            items.append(current)
        last = None
        for i, item in enumerate(items):
            if isinstance(item, entry):
                self.entries.append(item)
                last = item
            elif len(item) == 1 and item[0][-1] in ':：' and i + 1 < len(items) and \
                    isinstance(items[i + 1], entry):
                # "串口设置：" over a group of entries
                items[i + 1].heading = item[0].rstrip(':：')
            elif last is None:
                self.description.append(item)
            else:
                last.notes.append(item)

    def derive(self):
        """An entry for each option the usage lines name but no entry does:
        its argument from the usage line, its description from a clause of
        the help that starts with it, and the commands it goes with."""
        described = set()
        for e in self.entries:
            if e.kind == 'option':
                described.update(OPTION.findall(e.name))
        alltext = ' '.join(joinlines(e.desc) for e in self.entries)
        commands = [self.command(form) for form in self.synopsis]
        for form in self.synopsis:
            for m in OPTION.finditer(form):
                option = m.group(1)
                if option in described:
                    continue
                described.add(option)
                name = option
                arg = re.match(r'[ =](' + PLACEHOLDER.pattern + ')', form[m.end():])
                if arg:
                    name += ' ' + arg.group(1)
                clause = re.search(r'(?:^|[.;。；]\s*)' + re.escape(option) +
                                   r'(?:[ =]' + PLACEHOLDER.pattern + r')?\s+([^.;。；]+)', alltext)
                desc = clause.group(1).strip() if clause else ''
                withs = [c for f, c in zip(self.synopsis, commands) if c and option in OPTION.findall(f)]
                if withs and len(withs) < len([c for c in commands if c]):
                    these = ', '.join('@B' + c + '@R' for c in withs)
                    desc = desc + ' (only with ' + these + ')' if desc else 'Only with ' + these + '; see there.'
                self.entries.append(entry('option', name, [desc]))

    @staticmethod
    def command(form):
        """The command word of a usage line: the first plain word after the
        program's name that is neither bracketed nor an option."""
        words = form.split()
        depth = 0
        for w in words[1:]:
            if depth == 0 and WORD.match(w) and not w.startswith('-'):
                return w
            depth += w.count('[') - w.count(']')
        return None

    def placeholders(self):
        names = set()
        for form in self.synopsis:
            names.update(re.findall(r'\b[A-Z][A-Z0-9_]+\b', form))
        return names


# Wide characters a line must not start with.
CLOSING = '，。、；：？！）」』》〉】”’…·'
# Wide characters a line must not end with.
OPENING = '（「『《〈【“‘'


def escape(text):
    """Plain text as roff text. Chinese has no blanks to break a line at:
    roff may break between two wide characters (before any but a closing
    mark, after any but an opening one), or a long run of them would not fit
    the line."""
    text = text.replace('\\', '\\e')
    wide, ascii = r'[^\x00-\x7f]', '[!-~]'
    before, after = r'(?![' + CLOSING + '])', r'(?<![' + OPENING + '])'
    breaks = ['(?<=' + wide + ')' + after + '(?=' + wide + ')' + before,
              '(?<=' + wide + ')' + after + '(?=' + ascii + ')',
              '(?<=' + ascii + ')(?=' + wide + ')' + before]
    return re.sub('|'.join(breaks), r'\\:', text)


def linestart(line):
    """A line of text that roff must not take for a request."""
    return '\\&' + line if line.startswith(('.', "'")) else line


def marked(text, placeholders=(), literal=False):
    """Text with its options in bold and the help's argument names in
    italics; with literal, every lower-case word is bold (what is typed as
    it stands) and every upper-case or wide word italic (what is replaced)."""
    out = ''
    token = re.compile(r'(@B[^@]*@R)|' + OPTION.pattern +
                       r'|(\b[A-Z][A-Z0-9_]*\b)|(\b[a-z][a-z0-9_-]*\b)|((?:(?![（），。：；、…])[^\x00-\x7f])+)')
    pos = 0
    for m in token.finditer(text):
        out += escape(text[pos:m.start()])
        pos = m.end()
        bold, option, upper, lower, wide = m.groups()
        if bold:
            out += '\\fB' + escape(bold[2:-2]) + '\\fR'
        elif option:
            out += '\\fB' + option.replace('-', '\\-') + '\\fR'
        elif upper and (literal or upper in placeholders):
            out += '\\fI' + upper + '\\fR'
        elif lower and literal:
            out += '\\fB' + lower.replace('-', '\\-') + '\\fR'
        elif wide and literal:
            out += '\\fI' + escape(wide) + '\\fR'
        else:
            out += escape(m.group(0))
    return out + escape(text[pos:])


def paragraph(lines, placeholders):
    return linestart(marked(joinlines(lines), placeholders))


def render(help):
    ph = help.placeholders()
    parts = {}
    parts['SYNOPSIS'] = '\n.br\n'.join(linestart(marked(f, literal=True)) for f in help.synopsis)
    parts['DESCRIPTION'] = '\n.PP\n'.join(paragraph(p, ph) for p in help.description)
    for kind in ('option', 'command'):
        out = []
        for e in help.entries:
            if e.kind != kind:
                continue
            if e.heading:
                out.append('.SS ' + marked(e.heading))
            out.append('.TP')
            out.append(linestart(marked(e.name, literal=True)))
            out.append(paragraph(e.desc, ph) if e.desc and e.desc[0] else '')
            for n in e.notes:
                out += ['.PP', paragraph(n, ph)]
        parts[kind.upper() + 'S'] = '\n'.join(l for l in out if l)
    parts['EXITSTATUS'] = paragraph(help.exitstatus, ph) if help.exitstatus else ''
    return parts


def changelogdate(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith(' -- '):
                when = email.utils.parsedate_to_datetime(line.split('  ', 1)[1].strip())
                return when.strftime('%Y-%m-%d')
    raise SystemExit('helpman: no entry with a date in ' + path)


def page(program, template, output, version, changelog):
    parts = render(helptext(runhelp(program)))
    parts['VERSION'] = version
    parts['DATE'] = changelogdate(changelog)
    with open(template, encoding='utf-8') as f:
        text = f.read()
    for key, value in parts.items():
        text = text.replace('@' + key + '@', value)
    left = re.findall(r'@[A-Z]+@', text)
    if left:
        raise SystemExit('helpman: %s has placeholders nobody fills: %s' % (template, ' '.join(left)))
    # Empty lines are blank lines in roff's output; a placeholder with
    # nothing to put there leaves one.
    text = re.sub(r'\n{2,}', '\n', text)
    with open(output, 'w', encoding='utf-8') as f:
        f.write(text)


def roffoptions(source):
    """The options a roff source names, as its reader sees them."""
    names = set()
    for line in source.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        line = re.sub(r'\\f[BIRP]|\\f\[[A-Z]*\]|\\&|\\%|\\:', '', line)
        line = line.replace('\\-', '-').replace('\\e', '\\')
        line = re.sub(r'^\.[A-Za-z]+\s*', '', line)
        names.update(OPTION.findall(line))
    return names


def check(program, pagepath):
    data = open(pagepath, 'rb').read()
    if data[:2] == b'\x1f\x8b':
        data = gzip.decompress(data)
    inpage = roffoptions(data.decode('utf-8'))
    inhelp = set(OPTION.findall(runhelp(program)))
    bad = False
    for o in sorted(inhelp - inpage):
        print('%s: %s --help names %s, the page does not' % (pagepath, program, o))
        bad = True
    for o in sorted(inpage - inhelp):
        print('%s: the page names %s, %s --help does not' % (pagepath, o, program))
        bad = True
    if not bad:
        print('%s: the same %d options as %s --help: %s' % (pagepath, len(inhelp), program,
                                                            ' '.join(sorted(inhelp))))
    return 1 if bad else 0


def main():
    if len(sys.argv) == 7 and sys.argv[1] == 'page':
        page(*sys.argv[2:])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == 'check':
        return check(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 3 and sys.argv[1] == 'options':
        print('\n'.join(sorted(set(OPTION.findall(runhelp(sys.argv[2]))))))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
