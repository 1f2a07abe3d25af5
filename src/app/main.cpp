#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "sequence/FatalError.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  try {
    return pelorine::runPelorine(arguments);
  } catch (const pelorine::FatalError& error) {
    // An empty text means the message was written where it belongs already.
    std::cout.flush();
    std::ostream& stream = error.stream() == pelorine::Stream::Out ? std::cout : std::cerr;
    // The whole text: a NUL byte cited from an input file must not cut it short.
    stream.write(error.message().data(), static_cast<std::streamsize>(error.message().size()));
    stream.flush();
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "Error: Pelorine ran out of memory.\n";
    return 1;
  } catch (const std::exception& error) {
    // Whatever else goes wrong ends the run with a message instead of an abort.
    std::cout.flush();
    std::cerr << "Error: " << error.what() << "\n";
    return 1;
  }
}
