'use strict';
// The panel's page: one live channel of server-sent events, each a view of
// the board as JSON; switches post to /switch. Nothing is fetched from
// anywhere but the program serving the page.

const token = new URLSearchParams(location.search).get('token');
const withToken = (path) => token ? path + (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token) : path;
const $ = (id) => document.getElementById(id);
const hex = (byte, digits = 2) => '0x' + byte.toString(16).toUpperCase().padStart(digits, '0');

let last = null;      // the last view shown
let built = '';       // which board the tables were built for

function set(element, property, value) {
  if (element[property] !== value) element[property] = value;
}

function setData(element, name, value) {
  if (element.dataset[name] !== value) element.dataset[name] = value;
}

// A row of eight LEDs, bit 7 on the left, and the byte in hex.
function ledCells(row, id, inputs) {
  const cell = row.insertCell();
  cell.className = 'bits';
  for (let bit = 7; bit >= 0; --bit) {
    const led = document.createElement('span');
    led.className = 'led' + (inputs ? ' in' : '');
    led.id = `led-${id}-${bit}`;
    led.title = `${id} line ${bit}`;
    led.dataset.on = '0';
    cell.appendChild(led);
  }
  const value = row.insertCell();
  value.className = 'hex';
  value.id = `hex-${id}`;
}

function showByte(id, byte) {
  for (let bit = 0; bit < 8; ++bit) setData($(`led-${id}-${bit}`), 'on', String((byte >> bit) & 1));
  set($(`hex-${id}`), 'textContent', byte === null ? '—' : hex(byte));
}

function switchCells(row, group, lines) {
  const cell = row.insertCell();
  cell.className = 'bits';
  for (let bit = lines - 1; bit >= 0; --bit) {
    const button = document.createElement('button');
    button.className = 'switch';
    button.id = `switch-${group}-${bit}`;
    button.title = `${group} line ${bit}: click to flip`;
    button.dataset.level = '1';
    button.addEventListener('click', () => flip(group, bit, button.dataset.level === '1' ? 0 : 1));
    cell.appendChild(button);
  }
}

function flip(group, line, level) {
  fetch(withToken(`/switch?group=${group}&line=${line}&level=${level}`), {method: 'POST'});
}

const simulatedPorts = [
  {id: 'portA', name: 'port A', port: 0},
  {id: 'portB', name: 'port B', port: 1},
  {id: 'portC', name: 'port C', port: 2},
  {id: 'digitalOut', name: 'digital out'},
  {id: 'digitalIn', name: 'digital in', switches: true},
];

function buildSimulated() {
  const ports = $('ports');
  ports.replaceChildren();
  for (const p of simulatedPorts) {
    const row = ports.insertRow();
    row.insertCell().textContent = p.name;
    const dir = row.insertCell();
    dir.className = 'dir';
    dir.id = `dir-${p.id}`;
    ledCells(row, p.id, p.id !== 'digitalOut');
    if (p.port !== undefined || p.switches) switchCells(row, p.id, 8);
  }
  const counters = $('counters');
  counters.replaceChildren();
  const head = counters.insertRow();
  for (const title of ['', 'mode', 'count', 'GATE', '', 'OUT']) head.appendChild(document.createElement('th')).textContent = title;
  for (let channel = 0; channel < 3; ++channel) {
    const row = counters.insertRow();
    row.insertCell().textContent = `counter ${channel}`;
    row.insertCell().id = `mode-${channel}`;
    const count = row.insertCell();
    count.id = `count-${channel}`;
    count.className = 'hex';
    const gate = row.insertCell();
    gate.innerHTML = `<span class="led in" id="gate-${channel}" data-on="1"></span>`;
    switchCells(row, `gate${channel}`, 1);
    row.insertCell().innerHTML = `<span class="led" id="out-${channel}" data-on="0"></span>`;
  }
}

const registers = ['digital register', '', '', '', 'port A', 'port B', 'port C', '8255 control',
  'counter 0', 'counter 1', 'counter 2', '8254 control'];

function buildReal(view) {
  const ports = $('ports');
  ports.replaceChildren();
  const head = ports.insertRow();
  for (const title of ['', 'read', '', 'written', '']) head.appendChild(document.createElement('th')).textContent = title;
  registers.forEach((name, index) => {
    if (!name) return;
    const row = ports.insertRow();
    row.insertCell().textContent = `${hex(view.base + index, 3)} ${name}`;
    ledCells(row, `read-${index}`, true);
    ledCells(row, `written-${index}`, false);
  });
  $('counters').replaceChildren();
  $('counters').insertRow().insertCell().textContent = 'the real counters: their bytes in the table above';
}

function direction(mask) {
  return mask === 0xFF ? 'in' : mask === 0 ? 'out' : `upper ${mask & 0xF0 ? 'in' : 'out'}, lower ${mask & 0x0F ? 'in' : 'out'}`;
}

function modeWordText(view) {
  const m = view.inputMask;
  return `8255 mode word ${hex(view.modeWord)}: port A ${direction(m[0])}, port B ${direction(m[1])}, ` +
    `port C ${direction(m[2])}`;
}

function showSimulated(view) {
  set($('mode-word'), 'textContent', modeWordText(view));
  for (const p of simulatedPorts) {
    let byte, inputs, mask;
    if (p.port !== undefined) {
      byte = view.pins[p.port];
      mask = view.inputMask[p.port];
      inputs = view.inputLines[p.port];
      set($(`dir-${p.id}`), 'textContent', direction(mask));
    } else if (p.id === 'digitalOut') {
      byte = view.digitalOut;
      set($(`dir-${p.id}`), 'textContent', 'out');
    } else {
      byte = inputs = view.digitalIn;
      mask = 0xFF;
      set($(`dir-${p.id}`), 'textContent', 'in');
    }
    showByte(p.id, byte);
    if (inputs === undefined) continue;
    for (let bit = 0; bit < 8; ++bit) {
      const button = $(`switch-${p.id}-${bit}`);
      setData(button, 'level', String((inputs >> bit) & 1));
      set(button, 'disabled', ((mask >> bit) & 1) === 0);
    }
  }
  view.counters.forEach((counter, channel) => {
    set($(`mode-${channel}`), 'textContent', String(counter.mode));
    set($(`count-${channel}`), 'textContent', String(counter.count));
    setData($(`gate-${channel}`), 'on', String(counter.gate));
    setData($(`out-${channel}`), 'on', String(counter.out));
    setData($(`switch-gate${channel}-0`), 'level', String(counter.gate));
  });
}

function showReal(view) {
  set($('mode-word'), 'textContent', `the real board at ${hex(view.base, 3)}: what the program read and wrote`);
  registers.forEach((name, index) => {
    if (!name) return;
    showByte(`read-${index}`, view.read[index]);
    showByte(`written-${index}`, view.written[index]);
  });
}

function showWiring(view) {
  const text = view.wiring.length ? view.wiring : ['none'];
  const list = $('wiring');
  const key = text.join('\n') + view.setByPanel;
  if (list.dataset.text === key) return;
  list.dataset.text = key;
  list.replaceChildren(...text.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
  const panelSet = ['port A', 'port B', 'port C', 'digital inputs', 'GATE0', 'GATE1', 'GATE2']
    .filter((_, group) => (view.setByPanel >> group) & 1);
  if (panelSet.length) {
    const item = document.createElement('li');
    item.className = 'set-by-panel';
    item.textContent = `set by the panel's switches: ${panelSet.join(', ')}`;
    list.appendChild(item);
  }
}

function lineLevel(hexLines, line) {
  // 16 hex digits, the last one lines 0-3.
  const digit = parseInt(hexLines[15 - (line >> 2)], 16);
  return (digit >> (line & 3)) & 1;
}

function formatNs(ns) {
  if (ns >= 1e9) return (ns / 1e9).toFixed(3) + ' s';
  if (ns >= 1e6) return (ns / 1e6).toFixed(3) + ' ms';
  if (ns >= 1e3) return (ns / 1e3).toFixed(1) + ' µs';
  return ns + ' ns';
}

// Every line of the waveform as a trace in time, the newest on the right.
function drawWave(view) {
  const canvas = $('wave');
  const g = canvas.getContext('2d');
  const names = view.lineNames;
  const rowHeight = Math.floor(canvas.height / names.length);
  const left = 70;
  g.fillStyle = '#111317';
  g.fillRect(0, 0, canvas.width, canvas.height);
  const samples = view.wave;
  if (samples.length < 1) return;
  const first = samples[0][0];
  const end = Math.max(samples[samples.length - 1][0], view.timeNs);
  const span = Math.max(end - first, 1);
  set($('wave-span'), 'textContent', `the last ${formatNs(span)} of board time, its last ${samples.length} changes as the panel saw them`);
  const x = (t) => left + (t - first) / span * (canvas.width - left - 4);
  g.font = `${rowHeight - 2}px monospace`;
  names.forEach((name, line) => {
    const top = line * rowHeight;
    const high = top + 2;
    const low = top + rowHeight - 2;
    g.fillStyle = '#7d828c';
    g.fillText(name, 4, low);
    g.strokeStyle = line < 8 ? '#30d158' : line < 16 ? '#ff453a' : line < 24 ? '#ff9f0a' : line < 40 ? '#64d2ff' : '#bf5af2';
    g.beginPath();
    let level = lineLevel(samples[0][1], line);
    g.moveTo(x(first), level ? high : low);
    for (const [t, lines] of samples) {
      const now = lineLevel(lines, line);
      if (now !== level) {
        g.lineTo(x(t), level ? high : low);
        g.lineTo(x(t), now ? high : low);
        level = now;
      }
    }
    g.lineTo(x(end), level ? high : low);
    g.stroke();
  });
}

function show(view) {
  if (built !== view.board) {
    if (view.board === 'simulated') buildSimulated(); else buildReal(view);
    built = view.board;
  }
  set($('board'), 'textContent', `${view.board} board at ${hex(view.base, 3)}`);
  set($('time'), 'textContent', (view.board === 'simulated' ? 'board time ' : 'run time ') + formatNs(view.timeNs));
  // Only the programs whose passes begin with the mode word count them.
  set($('passes'), 'textContent', view.passes ? `${view.passes} passes` : '');
  set($('screen'), 'textContent', view.screen.join('\n'));
  if (view.board === 'simulated') showSimulated(view); else showReal(view);
  showWiring(view);
  drawWave(view);
}

function status(state, text) {
  setData($('status'), 'state', state);
  set($('status'), 'textContent', text);
}

const events = new EventSource(withToken('/events'));
events.onopen = () => status('live', 'live');
events.onmessage = (message) => {
  last = JSON.parse(message.data);
  status('live', 'live');
  // Drawn at the screen's own pace, the last view only.
  requestAnimationFrame(() => {
    if (last) show(last);
    last = null;
  });
};
events.onerror = () => status('ended', 'the run has ended, or the panel is out of reach');
