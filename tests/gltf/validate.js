// Runs the Khronos glTF validator on each file named on the command line and
// fails unless every one has no error and no warning. Prints the messages.
'use strict';
const fs = require('fs');
const path = require('path');

let validator;
try {
    validator = require(path.resolve(process.env.GLTF_VALIDATOR_DIR || '.', 'node_modules', 'gltf-validator'));
} catch (e) {
    console.error('the glTF validator is not installed: run ./run.sh test once, or npm install gltf-validator in ' +
                  (process.env.GLTF_VALIDATOR_DIR || '.'));
    process.exit(2);
}

async function main(files) {
    if (files.length === 0) {
        console.error('usage: node validate.js FILE.glb...');
        return 2;
    }
    let bad = 0;
    for (const file of files) {
        const bytes = new Uint8Array(fs.readFileSync(file));
        const report = await validator.validateBytes(bytes, {maxIssues: 0, format: 'glb'});
        const issues = report.issues;
        console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                    `${issues.numInfos} infos, ${issues.numHints} hints`);
        for (const m of issues.messages)
            console.log(`  [${['error', 'warning', 'info', 'hint'][m.severity]}] ${m.code} ${m.pointer || ''}: ${m.message}`);
        if (issues.numErrors > 0 || issues.numWarnings > 0) bad++;
    }
    return bad ? 1 : 0;
}

main(process.argv.slice(2)).then(code => process.exit(code), e => { console.error(e); process.exit(2); });
