#pragma once
// numpy's FFT as the oracle of computeSpectrum's spectrum: the real parts
// of the 2048-point transform of each zero-padded 512-sample channel of a
// snapshot, mapped as the spectrum maps them (0.25 ln|v| when positive,
// else 0), for bins 0 to 255 of the left then the right channel.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace media::test {

inline std::vector<double> numpySpectrum(const float snapshot[1024])
{
    const std::string in = qx::test::temporaryPath("qx-spectrum-" + std::to_string(::getpid()) + ".txt");
    {
        FILE* f = std::fopen(in.c_str(), "w");
        if (!f) {
            ADD_FAILURE() << "cannot write " << in;
            return {};
        }
        for (int i = 0; i < 1024; ++i)
            std::fprintf(f, "%.9g\n", double(snapshot[i]));
        std::fclose(f);
    }
    const std::string script =
        "import numpy as np,sys\n"
        "x=np.loadtxt(sys.argv[1],dtype=np.float32).astype(np.float64)\n"
        "for c in (x[:512],x[512:]):\n"
        "  v=np.fft.fft(c,2048).real[:256]\n"
        "  a=np.abs(v)\n"
        "  r=np.where(a>0,np.log(np.where(a>0,a,1)),0)\n"
        "  for y in np.where(r>0,r*0.25,0): print(repr(float(y)))\n";
    const std::string command = "/usr/bin/python3 -c '" + script + "' " + in;
    FILE* p = qx::test::openToolOutput(command.c_str(), "r");
    std::vector<double> values;
    char line[64];
    while (p && std::fgets(line, sizeof line, p))
        values.push_back(std::strtod(line, nullptr));
    if (p) {
        EXPECT_EQ(qx::test::closeToolOutput(p), 0);
    }
    std::remove(in.c_str());
    return values;
}

} // namespace media::test
