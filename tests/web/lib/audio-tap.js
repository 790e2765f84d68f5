// Installed before the page's own scripts: everything a live AudioContext's nodes connect to
// its destination goes through one gain node per context, which feeds the destination and a
// recorder. The recorder keeps, for every block of samples, its context time, peak and sum
// of squares over all channels, in window.__audioTap.blocks. A page's own disconnect from the
// destination is turned into one from that gain node.
(() => {
  const blocks = [];
  const tap = { blocks, contexts: 0 };
  Object.defineProperty(window, '__audioTap', { value: tap });
  const connect = AudioNode.prototype.connect;
  const disconnect = AudioNode.prototype.disconnect;
  const inputs = new WeakMap();

  function inputFor(context) {
    let input = inputs.get(context);
    if (input) return input;
    input = context.createGain();
    const recorder = context.createScriptProcessor(2048, 2, 2);
    recorder.channelCountMode = 'explicit';
    recorder.onaudioprocess = event => {
      const buffer = event.inputBuffer;
      let peak = 0, squares = 0;
      for (let c = 0; c < buffer.numberOfChannels; ++c) {
        const samples = buffer.getChannelData(c);
        for (let i = 0; i < samples.length; ++i) {
          const s = samples[i];
          const magnitude = s < 0 ? -s : s;
          if (magnitude > peak) peak = magnitude;
          squares += s * s;
        }
      }
      blocks.push({ time: event.playbackTime, frames: buffer.length,
                    channels: buffer.numberOfChannels, rate: buffer.sampleRate, peak, squares });
      // The recorder's own output stays silent.
    };
    connect.call(input, context.destination);
    connect.call(input, recorder);
    // A script processor runs only while its output is connected.
    connect.call(recorder, context.destination);
    inputs.set(context, input);
    tap.contexts += 1;
    return input;
  }

  const live = target => target instanceof AudioDestinationNode &&
                         target.context instanceof AudioContext;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (live(target)) {
      connect.call(this, inputFor(target.context), ...rest);
      return target;
    }
    return connect.call(this, target, ...rest);
  };
  AudioNode.prototype.disconnect = function (target, ...rest) {
    if (live(target)) return disconnect.call(this, inputFor(target.context), ...rest);
    return disconnect.call(this, ...(target === undefined ? [] : [target, ...rest]));
  };
})();
