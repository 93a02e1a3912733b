#include "cli/driver_dispatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "cli/abnormal_end.h"
#include "cli/driver_report.h"
#include "cli/driver_status.h"
#include "cli/file_guard.h"
#include "cli/output_names.h"
#include "cli/result_box.h"
#include "format/heads.h"
#include "io/fd_write.h"
#include "io/path_parts.h"
#include "io/safe_output.h"
#include "ops/operations.h"
#include "ops/salvage.h"
#include "ops/vlsi.h"
#include "params/result_record.h"
#include "text/charset.h"
#include "text/text.h"

namespace orv {
namespace {

std::string quoted(const std::string& name) { return "`" + name + "`"; }

// The English line below the code page 866 message for a malformed code.
constexpr std::string_view vlsi_form_reason =
    "the VLSI code is 32 characters of the form `123456 123456 VL12AB34C-QC 12345`";

// Why an input named on the command line could not be read, as the file is now; "" when
// it is missing (the message says so) or standard input.
std::string input_reason(const std::string& name, bool stdin_input) {
  struct stat st {};
  if (stdin_input) return {};
  // A credentials or input-data file asks nothing, so the name may never have been given.
  if (name.empty()) return "no input file was named";
  if (::stat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? std::string()
                           : std::string("it cannot be reached: ") + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (S_ISFIFO(st.st_mode)) return "the pipe gave no bytes";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file or a pipe";
  if (st.st_size == 0) return "it is empty";
  if (::access(name.c_str(), R_OK) != 0)
    return std::string("it cannot be read: ") + std::strerror(errno);
  // Opened as the operation would open it, for the system's reason (no descriptor left).
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string("it cannot be opened: ") + std::strerror(errno);
  ::close(fd);
  return {};
}

// Why an output could not be written, as the place is now; "" when it cannot tell.
std::string output_reason(const std::string& name, bool stdout_output) {
  struct stat st {};
  if (stdout_output || name.empty()) return {};
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (::access(name.c_str(), W_OK) != 0) {
      return std::string("it cannot be written: ") + std::strerror(errno);
    }
  }
  const std::string dir = path_directory(name);
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its directory does not exist";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return std::string("its directory cannot be written: ") + std::strerror(errno);
  }
  return {};
}

// The record of an encode or decode: its facts led by the code and the login it settled.
std::string record_with_credentials(const ContainerFacts& facts, const Credentials& credentials) {
  return result_record(facts, &credentials.code, &credentials.login);
}

// Standard input, or a descriptor's name: an input whose name says nothing of its data.
bool input_unnamed(const RunState& s) { return s.stdin_file || names_descriptor(s.filein); }

// The name the container of an encode stores, as the system knows it.
std::string name_to_store(const RunState& s) {
  if (!s.stored_name.empty()) return s.stored_name;
  return input_unnamed(s) ? stdin_stored_name(s.fileout, s.stdout_file) : s.filein;
}

std::optional<Fault> encode(OpEnv& env, Console& console, Console* warnings, RunState& s) {
  if (trim(s.fileout).empty()) s.fileout = default_container(s.filein, s.stdin_file);
  const std::string stored_name =
      s.stored_name.empty() && input_unnamed(s) ? name_to_store(s) : s.stored_name;
  const std::string base = filehead_name(name_to_store(s));
  if (warnings != nullptr && name_loses_characters(base)) {
    warnings->print_whole_line("The container stores the name as `" + name_from_outside(base) +
                               "`: code page 866 lacks some of its characters");
  }
  if (!s.keep_code && !s.credentials_code) s.vlsi.clear();
  const EncodeRequest request{s.filein,      s.fileout,   {s.login, s.password, s.vlsi},
                              s.description, stored_name, s.stdin_file,
                              s.stdout_file};
  const Result<Encoded> result = orv::encode(env, request);
  // A failed encode has no code worth keeping; its message replaces the screen anyway.
  if (!result) return result.fault();
  s.login = result->credentials.login;
  s.vlsi = result->credentials.code;
  s.result_record = record_with_credentials(result->facts, result->credentials);
  if (!s.quiet) show_vlsi(console, s.vlsi);
  return std::nullopt;
}

// False, with `error` naming the map, after a failed call on the map's `out`.
bool map_failed(const std::string& path, const SafeOutput& out, std::string& error) {
  error = salvage_map_denied(path, out.error().empty() ? "write error" : out.error());
  return false;
}

// Writes the ranges salvage found to the map opened as `out`, put in place whole.
bool write_salvage_map(const std::string& path, SafeOutput& out, const SalvageReport& report,
                       std::string& error) {
  if (!out.write(salvage_map_text(report)) || !out.commit()) return map_failed(path, out, error);
  return true;
}

// The map on standard output ("--salvage-map -"), which carries nothing else.
bool print_salvage_map(const SalvageReport& report, std::string& error) {
  const int err = write_fd(STDOUT_FILENO, salvage_map_text(report));
  if (err == 0) return true;
  error = salvage_map_denied(std::string(std_stream_name), std::strerror(err));
  return false;
}

// What the damage a salvage met and got past was, by the flag plain decode would give.
std::string_view damage_without_loss(int flag) {
  switch (flag) {
    case retf::auth_failed:
      return "A pack failed its CRC";
    case retf::bad_version:
      return "The container's version record is damaged";
    default:
      return "The container's heads or length are damaged";
  }
}

// A salvage that got every plain byte back succeeded (status 0), though the container is
// damaged, which a line says; one that lost bytes ends with the flag plain decode gives.
int salvage_end_status(OpEvents& events, const SalvageReport& report) {
  if (report.status == retf::ok || report.lost != 0) return report.status;
  events.line(std::string(damage_without_loss(report.status)) + "; every plain byte was recovered");
  return retf::ok;
}

// The status a salvage ends with: 0 when every plain byte came back, else the flag plain
// decode would give.
int salvage_own_status(const SalvageReport& report) {
  return report.lost == 0 ? retf::ok : report.status;
}

// Decode or test, past damaged packs with --salvage; a salvage run ends with the flag
// plain decode would have given once its results are shown. The map is opened first, so
// that a name it cannot take (another user's link in a shared directory) ends the run
// before any output; a decode's map is written out before the output replaces anything,
// so that a map that fails (a full file system) leaves the old file as it was.
std::optional<Fault> decode(OpEnv& env, Console* warnings, RunState& s) {
  SafeOutput map;
  const bool map_on_stdout = s.salvage_map == std_stream_name;
  const bool map_file = s.salvage && !s.salvage_map.empty() && !map_on_stdout;
  if (map_file && !map.open(s.salvage_map)) {
    Fault fault{retf::io_error};
    map_failed(s.salvage_map, map, fault.detail);
    return fault;
  }
  const bool test = s.action == Action::test;
  DecodeRequest request{s.filein,     s.fileout,     {s.login, s.password, s.vlsi},
                        s.stdin_file, s.stdout_file, test,
                        s.salvage};
  std::string map_error;
  int map_status = retf::ok;
  if (map_file && !test) {
    request.before_commit = [&](const SalvageReport& report) {
      if (map.write(salvage_map_text(report)) && map.store()) return true;
      map_status = salvage_own_status(report);
      return map_failed(s.salvage_map, map, map_error);
    };
  }
  const Result<Decoded> result = orv::decode(env, request);
  if (!result) {
    if (!test) s.fileout = result.fault().output;
    if (map_error.empty() || result.fault().flag != retf::io_error) return result.fault();
    // Nothing was replaced; the run ends with the salvage's own status, which it says.
    s.end_status = map_status == retf::ok ? exit_status::abnormal : map_status;
    s.end_reason = s.stdout_file ? "standard output has had the salvaged bytes"
                                 : "the output `" + s.fileout + "` is left as it was";
    if (map_status != retf::ok) {
      s.end_reason += "; the status is the salvage's own: " + std::to_string(map_status);
    }
    return Fault{retf::io_error, map_error};
  }
  if (!test) s.fileout = result->facts.plain;
  if (warnings != nullptr && result->name_shortened) {
    warnings->print_whole_outside_line("Stored name too long for the file system: written as `" +
                                       s.fileout + "`");
  }
  s.login = result->credentials.login;
  s.vlsi = result->credentials.code;
  s.result_record = record_with_credentials(result->facts, result->credentials);
  if (!result->salvage) return std::nullopt;
  s.salvage_status = salvage_end_status(env.events, *result->salvage);
  s.salvage_summary = salvage_lines(*result->salvage, !test).back();
  Fault fault{retf::io_error};
  const bool written =
      s.salvage_map.empty() ||
      (map_on_stdout ? print_salvage_map(*result->salvage, fault.detail)
       : test        ? write_salvage_map(s.salvage_map, map, *result->salvage, fault.detail)
                     : map.commit() || map_failed(s.salvage_map, map, fault.detail));
  if (!written) {
    // The output is in place by now: a run that lost bytes keeps the status that says
    // so, and the map's failure is one more line.
    if (s.salvage_status == retf::ok) return fault;
    // Off a terminal the line stays whole, so a script reads the system's reason.
    if (warnings != nullptr) {
      warnings->print_whole_outside_line(fault.detail);
    } else {
      env.events.line(fault.detail);
    }
    env.log.add_line(name_from_outside(fault.detail));  // the log holds names as stored
  }
  return std::nullopt;
}

// The message and status of each flag; an output that changed during the run says so
// after the usual words.
RunEnd flag_end(const Fault& fault, const RunState& s) {
  const int flag = fault.flag;
  switch (flag) {
    case retf::input_missing:
      return RunEnd{"File: " + quoted(s.filein) + " not found!",
                    flag,
                    {},
                    fault.detail.empty() ? input_reason(s.filein, s.stdin_file) : fault.detail};
    case retf::output_unusable:
      return RunEnd{"File: " + quoted(s.fileout) + " access error!",
                    flag,
                    {},
                    fault.detail.empty() ? output_reason(s.fileout, s.stdout_file) : fault.detail};
    case retf::auth_failed:
      return RunEnd{"Authentication error: Login/Password!", flag};
    case retf::bad_version:
      return RunEnd{
          "Version of the file: " + quoted(s.filein) + " is incorrect or unknow file format!",
          flag};
    case retf::damaged:
      return RunEnd{"File's data integrity error: " + quoted(s.filein), flag};
    case retf::too_large:
      return RunEnd{fault.detail, flag};
    case retf::interrupted:
      return signal_end(fault.signal);
    case retf::bad_vlsi: {
      RunEnd end = abort_end(own_text(vlsi_error_message));
      end.reason = std::string(vlsi_form_reason);
      return end;
    }
    default:
      return abort_end(fault.detail.empty() ? "Orvantis aborted. I/O error" : fault.detail);
  }
}

}  // namespace

std::optional<Fault> dispatch(OpEnv& env, Console& console, Console* warnings, RunState& s) {
  switch (s.action) {
    case Action::encode:
      return encode(env, console, warnings, s);
    case Action::info: {
      const Result<Info> result = orv::info(env, InfoRequest{s.filein, s.stdin_file});
      if (!result) return result.fault();
      s.result_record = result_record(result->facts);
      return std::nullopt;
    }
    case Action::decode:
    case Action::test:
      return decode(env, warnings, s);
  }
  return std::nullopt;
}

bool keeps_non_container(Action action, const std::string& target) {
  return action == Action::encode && path_taken(target) && !holds_container(target);
}

bool makes_new_code(const RunState& s) {
  const bool kept = (s.keep_code || s.credentials_code) && s.vlsi.size() == vlsi_length;
  return s.action == Action::encode && !kept;
}

RunEnd code_shown_nowhere() {
  return abort_end(
      "Orvantis aborted. The new VLSI code would be shown nowhere: give --report FILE, or a "
      "VLSI line in the credentials file");
}

RunEnd failure_end(const Fault& fault, const RunState& s, const PacksSeen& packs) {
  RunEnd end = flag_end(fault, s);
  if (s.end_status != 0) {
    end.status = s.end_status;
    end.reason = s.end_reason;
  }
  // The login and password fit the code's checksums, or no pack would have been read: a
  // pack that then fails its CRC is damage.
  if (fault.flag == retf::auth_failed && packs.last > 0) {
    end.reason = "pack " + std::to_string(packs.last) + " of " + std::to_string(packs.count) +
                 " is damaged; `orv d --salvage` recovers every intact pack";
  }
  if (!fault.left_behind.empty()) {
    end.reason = end.reason.empty() ? fault.left_behind : end.reason + "; " + fault.left_behind;
  }
  return end;
}

}  // namespace orv
