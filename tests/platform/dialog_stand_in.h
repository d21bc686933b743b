// Stand-ins for the desktop's file dialogs: small shell scripts named zenity
// and kdialog, put first on PATH, that record how they were run and answer
// with the exit status and the path the test scripted for each run.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct DialogAnswer {
    int exitCode;
    std::string printed;   // what it writes on its output ("" = nothing)
};

struct DialogRun {
    pid_t pid = 0;
    std::vector<std::string> argv;   // argv[0]: the program's own name
    std::string quiet;               // the toolkit's quieting variables as it saw them
};

class DialogStandIn {
public:
    // Makes the stand-ins in folder/bin and puts that folder first on PATH
    // (restored by the destructor).
    explicit DialogStandIn(const std::string& folder, std::vector<std::string> programs = {"zenity", "kdialog"})
        : dir(folder)
    {
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        const std::string bin = dir + "/bin";
        mkdir(dir.c_str(), 0700);
        mkdir(bin.c_str(), 0700);
        // A run that was not scripted cancels, so a retry loop cannot spin.
        const std::string script = "#!/bin/sh\n"
                                   "d='" + dir + "'\n"
                                   "n=$(( $(cat \"$d/count\" 2>/dev/null || echo 0) + 1 ))\n"
                                   "echo $n > \"$d/count\"\n"
                                   "{\n"
                                   "  echo \"pid $$\"\n"
                                   "  echo \"quiet NO_AT_BRIDGE=$NO_AT_BRIDGE GSETTINGS_BACKEND=$GSETTINGS_BACKEND\"\n"
                                   "  echo \"arg ${0##*/}\"\n"
                                   "  for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done\n"
                                   "  echo end\n"
                                   "} >> \"$d/runs\"\n"
                                   "code=$(sed -n \"${n}p\" \"$d/codes\" 2>/dev/null)\n"
                                   "out=$(sed -n \"${n}p\" \"$d/outputs\" 2>/dev/null)\n"
                                   "[ -n \"$out\" ] && printf '%s\\n' \"$out\"\n"
                                   "exit ${code:-1}\n";
        for (const std::string& program : programs) {
            const std::string file = bin + "/" + program;
            std::ofstream(file) << script;
            chmod(file.c_str(), 0755);
        }
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    ~DialogStandIn() { setenv("PATH", oldPath.c_str(), 1); }
    DialogStandIn(const DialogStandIn&) = delete;
    DialogStandIn& operator=(const DialogStandIn&) = delete;

    // The answers of the next runs, in order; earlier runs are forgotten.
    void Answer(const std::vector<DialogAnswer>& answers)
    {
        std::ofstream codes(dir + "/codes"), outputs(dir + "/outputs");
        for (const DialogAnswer& a : answers) {
            codes << a.exitCode << "\n";
            outputs << a.printed << "\n";
        }
        unlink((dir + "/count").c_str());
        unlink((dir + "/runs").c_str());
    }

    // Every run since the last Answer, in order.
    std::vector<DialogRun> Runs() const
    {
        std::vector<DialogRun> runs(1);
        std::ifstream in(dir + "/runs");
        std::string line;
        while (std::getline(in, line)) {
            if (line == "end") runs.emplace_back();
            else if (line.rfind("pid ", 0) == 0) runs.back().pid = (pid_t)atol(line.c_str() + 4);
            else if (line.rfind("quiet ", 0) == 0) runs.back().quiet = line.substr(6);
            else if (line.rfind("arg ", 0) == 0) runs.back().argv.push_back(line.substr(4));
        }
        runs.pop_back();
        return runs;
    }

private:
    std::string dir, oldPath;
};
