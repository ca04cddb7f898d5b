// SPDX-License-Identifier: MIT
#include "sim/options.h"

#include <charconv>
#include <cmath>
#include <getopt.h>
#include <string_view>

namespace kt26::sim {

namespace {

// libmodbus builds exception replies only for the codes it names (1 to 11) and sends nothing
// for any other.
constexpr int kLastExceptionCode = 11;

// Starting at 1000 keeps the ids clear of character values such as the '?' that getopt_long
// returns for errors.
enum OptionId {
    kCom = 1000,
    kAddress,
    kBaud,
    kParity,
    kStop,
    kSensor,
    kTemp,
    kBroken,
    kModuleTemp,
    kId,
    kInput,
    kOffset,
    kAutoSend,
    kInterval,
    kRestartKey,
    kResetKey,
    kFault,
    kDelayMs,
    kGapMs,
    kExceptionCode,
    kFloodMs,
    kModbusTcp,
    kRawTcp,
    kAnswers,
    kHelp,
};

// With a null flag pointer getopt_long returns the id itself. Each name needs a case in apply, or
// its default branch rejects the option; the all-zero entry ends the table.
constexpr option kLongOptions[] = {
    {"com", required_argument, nullptr, kCom},
    {"address", required_argument, nullptr, kAddress},
    {"baud", required_argument, nullptr, kBaud},
    {"parity", required_argument, nullptr, kParity},
    {"stop", required_argument, nullptr, kStop},
    {"sensor", required_argument, nullptr, kSensor},
    {"temp", required_argument, nullptr, kTemp},
    {"broken", no_argument, nullptr, kBroken},
    {"module-temp", required_argument, nullptr, kModuleTemp},
    {"id", required_argument, nullptr, kId},
    {"input", required_argument, nullptr, kInput},
    {"offset", required_argument, nullptr, kOffset},
    {"autosend", no_argument, nullptr, kAutoSend},
    {"interval", required_argument, nullptr, kInterval},
    {"restart-key", required_argument, nullptr, kRestartKey},
    {"reset-key", required_argument, nullptr, kResetKey},
    {"fault", required_argument, nullptr, kFault},
    {"delay-ms", required_argument, nullptr, kDelayMs},
    {"gap-ms", required_argument, nullptr, kGapMs},
    {"exception-code", required_argument, nullptr, kExceptionCode},
    {"flood-ms", required_argument, nullptr, kFloodMs},
    {"modbus-tcp", required_argument, nullptr, kModbusTcp},
    {"tcp", required_argument, nullptr, kRawTcp},
    {"answers", required_argument, nullptr, kAnswers},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// Decimal, or hexadecimal after 0x.
std::optional<long> integer(std::string_view text, long low, long high) {
    int base = 10;
    // from_chars does not take the prefix itself, so it is cut off first: "0x55AA" becomes "55AA"
    // in base 16, which is 21930.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // from_chars stops at the first character it cannot use, so "12ab" parses as 12 with end short
    // of the text; comparing end rejects it. Leading spaces and a plus sign fail too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low ||
        v > high)
        return std::nullopt;
    return v;
}

std::optional<double> number(std::string_view text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts "inf" and "nan". A NaN would slip through the range test in tenths, as
    // both comparisons are false for it.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// "25.3" → 253 tenths.
std::optional<std::int16_t> tenths(std::string_view text, double low, double high) {
    const auto v = number(text);
    // The range is checked before scaling, so the caller's limits must keep ten times the value
    // within 16 bits: 3276.7 gives 32767, the largest that fits.
    if (!v || *v < low || *v > high)
        return std::nullopt;
    // Rounds rather than truncates, as a decimal without an exact binary form could land just
    // below its tenth. "25.37" gives 254.
    return static_cast<std::int16_t>(std::lround(*v * 10));
}

// The position in the list is the code that gets stored, so the order of names in the calls
// matters: "even" in none, odd, even gives 2. Matching is exact, including case.
std::optional<std::uint8_t> listIndex(std::string_view text,
                                      std::initializer_list<std::string_view> names) {
    std::uint8_t i = 0;
    for (std::string_view n : names) {
        if (n == text)
            return i;
        ++i;
    }
    return std::nullopt;
}

// Any finite number is taken. Options apply in command-line order, so a later --sensor may still
// change the span this value belongs to.
std::optional<SimInput> input(std::string_view text) {
    if (text == "open")
        return SimInput{SimInput::Kind::Open, 0};
    if (text == "short")
        return SimInput{SimInput::Kind::Short, 0};
    if (auto v = number(text))
        return SimInput{SimInput::Kind::Value, *v};
    return std::nullopt;
}

// An empty value leaves the field as it was and returns false, which apply passes on as a bad
// value. The cast may narrow, so the caller's range has to fit the field.
template <typename T, typename V> bool assign(T& field, const std::optional<V>& value) {
    if (value)
        field = static_cast<T>(*value);
    return value.has_value();
}

// Applies one option to o and returns false if its value is unusable. A repeated option overwrites
// the earlier value, except --fault, which accumulates. Partial changes do no harm on failure,
// because parseOptions then discards the whole object.
bool apply(Options& o, int id, std::string_view arg) {
    StartState& s = o.start;
    switch (id) {
    case kCom:
        // The upper limit matches PortLink::kMaxCom, which PortLink checks again; change them
        // together.
        return assign(o.com, integer(arg, 1, 100));
    case kAddress:
        // 0 is the Modbus broadcast address and 248 to 255 are reserved, so neither can name a
        // station.
        return assign(s.comm.address, integer(arg, 1, 247));
    case kBaud: {
        const auto rate = integer(arg, 1, 1000000);
        // The start state holds a code, not the rate. Unreadable text also becomes -1, so one test
        // covers both that and a rate without a code.
        const int code = rate ? codeOfBaud(static_cast<unsigned>(*rate)) : -1;
        if (code >= 0)
            s.comm.baudCode = static_cast<std::uint8_t>(code);
        return code >= 0;
    }
    case kParity:
        return assign(s.comm.parityCode, listIndex(arg, {"none", "odd", "even"}));
    case kStop:
        return assign(s.comm.stopCode, listIndex(arg, {"1", "1.5", "2"}));
    case kSensor: {
        // Names are tried first, then a numeric code. The 0 to 255 range makes the cast to a byte
        // lossless before isSensorCode decides whether the code exists.
        if (assign(s.sensorCode, sensorCodeByName(arg)))
            return true;
        const auto code = integer(arg, 0, 255);
        return code && isSensorCode(static_cast<std::uint8_t>(*code)) && assign(s.sensorCode, code);
    }
    case kTemp:
        return assign(s.temperature, tenths(arg, -3276.8, 3276.7));
    case kBroken:
        s.brokenSensor = true;
        return true;
    case kModuleTemp:
        return assign(s.moduleTemperature, tenths(arg, -3276.8, 3276.7));
    case kId:
        return assign(s.hardwareId, integer(arg, 0, 65535));
    case kInput:
        return assign(s.input, input(arg));
    case kOffset:
        // In tenths this is -128 to 127, exactly the range of a signed byte.
        return assign(s.offset, tenths(arg, -12.8, 12.7));
    case kAutoSend:
        s.autoSend = true;
        return true;
    case kInterval:
        // Counted in 0.1 s, so 10 is one second and 65535 is 6553.5 s; zero is refused.
        return assign(s.autoSendInterval, integer(arg, 1, 65535));
    case kRestartKey:
        return assign(s.keys.restart, integer(arg, 0, 65535));
    case kResetKey:
        return assign(s.keys.reset, integer(arg, 0, 65535));
    case kFault: {
        const auto fault = faultByName(arg);
        if (fault)
            o.faults.add(*fault);
        return fault.has_value();
    }
    case kDelayMs:
        return assign(o.faults.delayMs, integer(arg, 0, 60000));
    case kGapMs:
        return assign(o.faults.gapMs, integer(arg, 0, 60000));
    case kExceptionCode:
        return assign(o.faults.exceptionCode, integer(arg, 1, kLastExceptionCode));
    case kFloodMs:
        return assign(o.faults.floodMs, integer(arg, 1, 60000));
    case kModbusTcp:
        return assign(o.modbusTcpPort, integer(arg, 1, 65535));
    case kRawTcp:
        return assign(o.rawTcpPort, integer(arg, 1, 65535));
    case kAnswers:
        return assign(o.faults.answers, integer(arg, 0, 1000000));
    case kHelp:
        // Parsing goes on after --help, so a mistake later on the line is reported instead of the
        // help text.
        o.help = true;
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // getopt keeps its position in globals; resetting it makes each call start at the first
    // argument. opterr = 0 silences getopt's own message, since the caller prints error.
    optind = 1;
    opterr = 0;
    for (;;) {
        int index = -1;
        const int id = getopt_long(argc, argv, "", kLongOptions, &index);
        if (id == -1)
            break;
        // index stays -1 unless a long option matched, so it must be checked before it selects a
        // table entry below. With no short options defined, something like -x ends here as '?'.
        if (id == '?' || id == ':' || index < 0) {
            error = "unknown option or missing value: " + std::string(argv[optind - 1]);
            return std::nullopt;
        }
        // optarg is null for options without a value, and a string_view must not be built from a
        // null pointer.
        if (!apply(o, id, optarg != nullptr ? optarg : "")) {
            // The name comes from the table, so an abbreviated option is reported in full.
            error = "bad value for --" + std::string(kLongOptions[index].name) +
                    (optarg != nullptr ? std::string(": ") + optarg : std::string());
            return std::nullopt;
        }
    }
    // getopt_long moves words that are not options to the end, so a stray one is found here
    // wherever it stood.
    if (optind < argc) {
        error = "unexpected argument: " + std::string(argv[optind]);
        return std::nullopt;
    }
    return o;
}

std::string helpText() {
    std::string text = R"(Usage: kt26sim [options]
A virtual KT26 module on a pseudo-terminal, linked as comN in the tool's ports folder.
Prints "kt26sim ready: COM<N> <pty path>" when ready; traffic goes to standard error.

Port and line (the defaults are what the module's reset gives):
  --com N              COM number to take (1-100); default the lowest free one
  --address N          station address, 1-247 (default 1)
  --baud RATE          300 600 1200 2400 4800 9600 19200 38400 43000 56000 57600 115200
                       (default 9600)
  --parity P           none, odd or even (default none; a pseudo-terminal cannot check it)
  --stop S             1, 1.5 or 2 (default 1; 1.5 answers a PC side set to 2)
  --modbus-tcp PORT    also answer Modbus TCP on 127.0.0.1:PORT, as a gateway in front of
                       the module would
  --tcp PORT           also answer RTU frames sent as raw bytes to 127.0.0.1:PORT, as a
                       serial server's raw TCP port in front of the module would
Measurement:
  --sensor TYPE        PT100 PT1000 K J R S T E B N 0~15MV 0~+100mV 0~1V 0~2V 0~5V 1~5V
                       0~10V 2~10V 0~+20MA +4~+20MA, or a type code like 0x42 (default PT100)
  --temp DEG           temperature in degrees (default 25.3)
  --broken             broken sensor: temperatures read -2048
  --module-temp DEG    module temperature (default 30.0)
  --offset DEG         temperature offset, -12.8 to 12.7 (default 0)
  --id N               hardware ID, 0-65535 (default 4660 = 0x1234)
  --input X            analog input in the sensor's unit (mV, V or mA), or open or short
                       (default half way through the sensor's span)
  --autosend           start with auto-send switched on
  --interval N         auto-send interval in 0.1 s (default 10)
Keys (decimal or 0x-hex):
  --restart-key K      written to 0x0025 restarts the module (default 0x55AA)
  --reset-key K        written to 0x0109 within 2 s of power-up resets the line (default 0xA55A)
Faults (--fault NAME, may be repeated):
)";
    // Built from the fault table, so a new fault shows up here without touching the text.
    for (const FaultInfo& f : faultTable()) {
        std::string name(f.name);
        // Pads the name to 19 characters to line up the help column: a 7-letter name gets 12
        // spaces. A longer name would be cut.
        name.resize(19, ' ');
        text += "  " + name + std::string(f.help) + "\n";
    }
    text +=
        R"(  --delay-ms MS, --gap-ms MS, --exception-code C, --flood-ms MS, --answers N   tune them
  --help               this text
)";
    return text;
}

} // namespace kt26::sim
